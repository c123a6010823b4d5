// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

namespace quotelark {

// The desktop's own notification service, where the system has one the program can reach
// without a tray icon: on Linux and the other freedesktop systems org.freedesktop.Notifications
// on the session bus, the service Qt's own tray message uses there (Qt's tray message would also
// put a published item into its attention state and swap the item's tip for the message while it
// shows, and the icons' pictures and tips are to stay exactly as they are). The message names
// the program by its title and its desktop entry, whose name is also the program icon's. The
// call is sent without waiting for an answer. Returns whether it was sent: false where the build
// has no such service or the session has no bus, and a tray icon is to show the message instead.
bool NotifyDesktop(const QString& title, const QString& text);

}  // namespace quotelark
