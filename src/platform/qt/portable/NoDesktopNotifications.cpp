// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/DesktopNotifications.h"

namespace quotelark {

// Builds without Qt D-Bus: the tray icon shows the message.
bool NotifyDesktop(const QString&, const QString&) { return false; }

}  // namespace quotelark
