// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QImage>

namespace quotelark::iconbuilder {

// A baseline JPEG file of the picture, pixel for pixel: colour kept at every pixel (no chroma
// subsampling), at the given quality (1 to 100). Empty when the picture is null or cannot be
// encoded.
QByteArray JpegFile(const QImage& picture, int quality);

}  // namespace quotelark::iconbuilder
