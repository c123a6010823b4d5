// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QImage>
#include <vector>

namespace quotelark::iconbuilder {

// A Windows icon file holding each picture as a PNG entry (sizes 1 to 256 pixels).
// Empty when a picture cannot be encoded or has a size an icon cannot hold.
QByteArray IcoFile(const std::vector<QImage>& pictures);

// Draws an SVG file at the given square size, transparent around the drawing.
// A null image when the file is missing or not a drawing.
QImage RenderSvg(const QString& svgFile, QSize size);

}  // namespace quotelark::iconbuilder
