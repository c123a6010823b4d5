// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace quotelark {

// Keeps one of the program's own windows (the chart window, the viewer, the editor, the splash,
// the tray's menu) out of the taskbar. They are tool windows already (Qt::Tool); one
// implementation per system, chosen by the build:
// - Unix (unix/): nothing more; X11 and Wayland desktops leave tool windows out of their task
//   lists, and an owner would change how their window managers treat them.
// - Windows (windows/): the window is also owned by the program's hidden main window, "Share
//   Details", which is never shown. An owned window has no taskbar button on Windows whatever
//   its style, and shells that ignore the tool window style (wine's) still honour the owner.
//   The tips Qt shows over the program's windows are owned the same way.
void KeepOffTaskbar(QWidget& window);

}  // namespace quotelark
