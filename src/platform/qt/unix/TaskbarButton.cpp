// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/TaskbarButton.h"

namespace quotelark {

void KeepOffTaskbar(QWidget&) {}

}  // namespace quotelark
