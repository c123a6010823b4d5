// SPDX-License-Identifier: GPL-3.0-or-later
#include "IconMatch.h"

#include <QColor>
#include <cmath>
#include <limits>

namespace quotelark::e2e {
namespace {

// Finds which known status icon a picture resembles most. ClosestIcon loads each listed file from
// the folder and keeps the name with the lowest Distance score, so the pictures need not match
// exactly or share a size.
const char* const kStatusIcons[] = {"mipac.ico", "error.ico", "arw05up.ico", "arw05dn.ico",
                                    "key06.ico", "buy.ico",   "sell.ico"};

// How far two pictures are apart, both brought to 16 x 16.
double Distance(const QImage& a, const QImage& b) {
    // Ignoring the aspect ratio makes both copies exactly 16 x 16, so the loops below stay in
    // range for any source shape.
    const QImage x = a.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const QColor p = x.pixelColor(c, r), q = y.pixelColor(c, r);
            // Alpha counts like a colour: an opaque black pixel against a fully transparent black
            // one adds 255.
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue()) + std::abs(p.alpha() - q.alpha());
        }
    }
    return sum;
}

}  // namespace

QString ClosestIcon(const QString& folder, const QImage& picture) {
    QString best;
    double bestDistance = std::numeric_limits<double>::max();
    for (const char* name : kStatusIcons) {
        const QImage icon(folder + name);
        if (icon.isNull() || picture.isNull()) continue;
        const double distance = Distance(icon, picture);
        // Strictly less, so on a tie the earlier name in kStatusIcons stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    return best;
}

}  // namespace quotelark::e2e
