// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Transience.h"

namespace quotelark {

// Without X11 no window is marked transient for a window that is never shown.
void ShowOnItsOwn(QWidget* window) { window->show(); }

}  // namespace quotelark
