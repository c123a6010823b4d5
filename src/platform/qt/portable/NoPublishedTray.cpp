// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/TrayBackend.h"

namespace quotelark {

// Builds without Qt D-Bus: Qt's own tray icon does all.
std::unique_ptr<TrayBackend> PublishTray(TrayBackendEvents) { return nullptr; }

}  // namespace quotelark
