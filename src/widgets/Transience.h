// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWidget>

namespace quotelark {

// Shows a borderless window of the program that has no parent window. Qt marks such a tool
// window as transient for the program's client leader, a window it never maps; window managers
// find no such window and call the hint invalid ("Invalid WM_TRANSIENT_FOR window ... specified"
// in GNOME Shell's log). On X11 (and through XWayland) the hint is taken off again before the
// window manager can read it: the window stands on its own, off the taskbar as a tool window
// is. Elsewhere the window is just shown.
void ShowOnItsOwn(QWidget* window);

}  // namespace quotelark
