// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/TrayForeground.h"

#include <windows.h>

#include <QMenu>
#include <QTimer>

namespace quotelark {

void BringMenuForward(QMenu& menu) {
    // The result is not looked at: the system may refuse, and the menu opens all the same.
    ::SetForegroundWindow(reinterpret_cast<HWND>(menu.winId()));
    QTimer::singleShot(0, &menu,
                       [&menu] { ::SetForegroundWindow(reinterpret_cast<HWND>(menu.winId())); });
}

}  // namespace quotelark
