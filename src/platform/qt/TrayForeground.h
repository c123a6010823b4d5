// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMenu;

namespace quotelark {

// Makes the program the one the user works with just before the tray's pop-up menu opens, so
// that a click anywhere else closes the menu. One implementation per system, chosen by the
// build:
// - Unix (unix/): the menu is raised and activated once it shows;
// - Windows (windows/): the menu's own window is made the foreground window (SetForegroundWindow)
//   before it opens, and once more as it shows; only the foreground window's thread sees the
//   clicks outside its windows.
void BringMenuForward(QMenu& menu);

}  // namespace quotelark
