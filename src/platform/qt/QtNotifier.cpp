#include "platform/qt/QtNotifier.h"

#include <QSystemTrayIcon>
#include <QVariantMap>

#include "common/Version.h"
#include "platform/qt/SystemTrayIcons.h"

// Where Qt D-Bus is there (Linux and the other freedesktop systems; CMake says), the message
// goes to the desktop's notification service.
#ifdef QUOTELARK_FREEDESKTOP
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#endif

namespace quotelark {

QtNotifier::QtNotifier(QtTrayHost& trayHost) : trayHost_(trayHost) {}

void QtNotifier::Notify(int index, const std::string& title, const std::string& text) {
#ifdef QUOTELARK_FREEDESKTOP
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.freedesktop.Notifications", "Notify");
        QVariantMap hints;
        const QString desktopId = QString::fromLatin1(kDesktopId);
        hints.insert("desktop-entry", desktopId);
        hints.insert("urgency", QVariant::fromValue<uchar>(1));  // normal
        call << QString::fromLatin1(kProgramTitle) << 0u << desktopId
             << QString::fromStdString(title) << QString::fromStdString(text) << QStringList()
             << hints << -1;
        bus.send(call);  // the answer, or the error of a desktop without the service, is unread
        return;
    }
#endif
    // No session bus: Qt's own tray icon shows the message, where the icons are Qt's.
    auto* icons = dynamic_cast<SystemTrayIcons*>(&trayHost_.Backend());
    QSystemTrayIcon* icon = icons ? icons->Icon(index) : nullptr;
    if (!icon || !icon->isVisible() || !QSystemTrayIcon::supportsMessages()) return;
    constexpr int kShownMs = 10000;
    icon->showMessage(QString::fromStdString(title), QString::fromStdString(text),
                      QSystemTrayIcon::Information, kShownMs);
}

}  // namespace quotelark
