// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QString>

namespace quotelark::e2e {

// The status icon of the program folder (ending with '/') that a tray item's picture shows,
// told by the smallest distance at 16 x 16 pixels; "" when none can be read.
QString ClosestIcon(const QString& folder, const QImage& picture);

}  // namespace quotelark::e2e
