#include "platform/qt/QtNotifier.h"

#include <QSystemTrayIcon>
#include <QVariantMap>

#include "common/Version.h"

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
#define QUOTELARK_FREEDESKTOP_NOTIFICATIONS 1
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#endif

namespace quotelark {

QtNotifier::QtNotifier(QtTrayHost& trayHost) : trayHost_(trayHost) {}

void QtNotifier::Notify(int index, const std::string& title, const std::string& text) {
#ifdef QUOTELARK_FREEDESKTOP_NOTIFICATIONS
    (void)index;
    (void)trayHost_;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    QVariantMap hints;
    const QString desktopId = QString::fromLatin1(kDesktopId);
    hints.insert("desktop-entry", desktopId);
    hints.insert("urgency", QVariant::fromValue<uchar>(1));  // normal
    call << QString::fromLatin1(kProgramTitle) << 0u << desktopId << QString::fromStdString(title)
         << QString::fromStdString(text) << QStringList() << hints << -1;
    bus.send(call);  // the answer, or the error of a desktop without the service, is not read
#else
    QSystemTrayIcon* icon = trayHost_.Icon(index);
    if (!icon || !icon->isVisible() || !QSystemTrayIcon::supportsMessages()) return;
    constexpr int kShownMs = 10000;
    icon->showMessage(QString::fromStdString(title), QString::fromStdString(text),
                      QSystemTrayIcon::Information, kShownMs);
#endif
}

}  // namespace quotelark
