// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/TrayForeground.h"

#include <QMenu>
#include <QTimer>

namespace quotelark {

// Raises and activates the menu on the next event loop pass; a menu destroyed earlier cancels it.
void BringMenuForward(QMenu& menu) {
    QTimer::singleShot(0, &menu, [&menu] {
        menu.raise();
        menu.activateWindow();
    });
}

}  // namespace quotelark
