// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include "platform/DesktopTraits.h"

namespace quotelark {

// The traits of a desktop from Qt's platform name ("xcb", "wayland", "offscreen", ...) and the
// session's variables WAYLAND_DISPLAY and XDG_SESSION_TYPE. A Wayland session, whether Qt draws
// through Wayland itself or through XWayland, places the windows and moves them itself.
WindowTraits WindowTraitsOf(const QString& platformName, const QString& waylandDisplay,
                            const QString& sessionType);

// The traits of the desktop this program runs on (after the application object is made).
WindowTraits DesktopWindowTraits();

}  // namespace quotelark
