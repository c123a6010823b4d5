// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "common/Version.h"

namespace quotelark {

// Sends one Notify call to the desktop's notification service over the session bus and does not
// wait for the answer. False means that there is no session bus; true means only that the call was
// sent.
bool NotifyDesktop(const QString& title, const QString& text) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    QVariantMap hints;
    const QString desktopId = QString::fromLatin1(kDesktopId);
    hints.insert("desktop-entry", desktopId);
    // Sent as a single byte, the type the service expects for this hint; a plain int would travel
    // as another type.
    hints.insert("urgency", QVariant::fromValue<uchar>(1));  // normal
    // The order is fixed by Notify: 0 replaces no earlier notification, the empty list offers no
    // actions, and -1 leaves the display time to the desktop.
    call << QString::fromLatin1(kProgramTitle) << 0u << desktopId << title << text << QStringList()
         << hints << -1;
    bus.send(call);  // the answer, or the error of a desktop without the service, is unread
    return true;
}

}  // namespace quotelark
