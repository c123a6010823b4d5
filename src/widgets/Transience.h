#pragma once
#include <QWidget>

namespace quotelark {

// To call right after a borderless window of the program has been shown. Qt marks a tool window
// that has no parent window as transient for the program's client leader, a window it never
// maps; window managers find no such window and call the hint invalid ("Invalid
// WM_TRANSIENT_FOR window ... specified" in GNOME Shell's log). On X11 (and through XWayland)
// the hint is taken off again: the window stands on its own, off the taskbar as a tool window
// is. Elsewhere nothing is done.
void DropLeaderTransience(QWidget* window);

}  // namespace quotelark
