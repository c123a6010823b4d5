// SPDX-License-Identifier: GPL-3.0-or-later
// quotelark-rig-look: finds things on screenshots of the Wayland rig.
//   box IMAGE X Y W H   the bounding box of the pixels in the region that differ from the
//                       region's commonest colour (its background)
//   diff A B [X Y W H]  the bounding box of the pixels that differ between two screenshots
//                       (within the region, when one is given)
//   rows IMAGE X Y W H  the middle of each band of rows in the region that holds something
//                       besides the background and is at least 5 rows tall (a menu's entries,
//                       not its separators), top to bottom, one a line
//   windows TREE        each window of sway's tree (swaymsg -t get_tree, as a file): floating or
//                       tiled, its app id (or X11 class), its content's x, y, width and height
// Prints "x y width height"; exits 1 when nothing is found, 2 on bad arguments or files.
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Print(const QRect& box) {
    if (box.isEmpty()) return 1;
    std::printf("%d %d %d %d\n", box.x(), box.y(), box.width(), box.height());
    return 0;
}

QImage Load(const char* path) {
    return QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_RGB32);
}

QRgb Background(const QImage& image, const QRect& region) {
    QHash<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), background = it.key();
    return background;
}

bool Region(const QImage& image, char** argv, QRect& region) {
    region = QRect(std::atoi(argv[0]), std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]))
                 .intersected(image.rect());
    return !image.isNull() && !region.isEmpty();
}

void PrintWindows(const QJsonObject& node, bool floating, int& found) {
    if (node.contains(QLatin1String("pid")) && node.value(QLatin1String("pid")).toInt() > 0) {
        QString id = node.value(QLatin1String("app_id")).toString();
        if (id.isEmpty())
            id = node.value(QLatin1String("window_properties"))
                     .toObject()
                     .value(QLatin1String("class"))
                     .toString();
        const QJsonObject rect = node.value(QLatin1String("rect")).toObject();
        const QJsonObject inner = node.value(QLatin1String("window_rect")).toObject();
        std::printf(
            "%s %s %d %d %d %d\n", floating ? "floating" : "tiled",
            id.isEmpty() ? "-" : id.toLocal8Bit().constData(),
            rect.value(QLatin1String("x")).toInt() + inner.value(QLatin1String("x")).toInt(),
            rect.value(QLatin1String("y")).toInt() + inner.value(QLatin1String("y")).toInt(),
            inner.value(QLatin1String("width")).toInt(),
            inner.value(QLatin1String("height")).toInt());
        ++found;
    }
    for (const auto& child : node.value(QLatin1String("nodes")).toArray())
        PrintWindows(child.toObject(), floating, found);
    for (const auto& child : node.value(QLatin1String("floating_nodes")).toArray())
        PrintWindows(child.toObject(), true, found);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::strcmp(argv[1], "box") == 0) {
        const QImage image = Load(argv[2]);
        QRect region;
        if (!Region(image, argv + 3, region)) return 2;
        const QRgb background = Background(image, region);
        QRect box;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                if (image.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
        return Print(box);
    }
    if ((argc == 4 || argc == 8) && std::strcmp(argv[1], "diff") == 0) {
        const QImage a = Load(argv[2]);
        const QImage b = Load(argv[3]);
        if (a.isNull() || b.isNull() || a.size() != b.size()) return 2;
        QRect region = a.rect();
        if (argc == 8 && !Region(a, argv + 4, region)) return 2;
        QRect box;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
        return Print(box);
    }
    if (argc == 7 && std::strcmp(argv[1], "rows") == 0) {
        const QImage image = Load(argv[2]);
        QRect region;
        if (!Region(image, argv + 3, region)) return 2;
        const QRgb background = Background(image, region);
        int found = 0;
        int start = -1;
        for (int y = region.top(); y <= region.bottom() + 1; ++y) {
            bool ink = false;
            for (int x = region.left(); y <= region.bottom() && x <= region.right() && !ink; ++x)
                ink = image.pixel(x, y) != background;
            if (ink && start < 0) start = y;
            if (!ink && start >= 0) {
                if (y - start >= 5) std::printf("%d\n", (start + y - 1) / 2), ++found;
                start = -1;
            }
        }
        return found ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "windows") == 0) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) return 2;
        const QJsonDocument tree = QJsonDocument::fromJson(file.readAll());
        if (!tree.isObject()) return 2;
        int found = 0;
        PrintWindows(tree.object(), false, found);
        return found ? 0 : 1;
    }
    std::fprintf(
        stderr,
        "usage: %s box IMAGE X Y W H | diff A B [X Y W H] | rows IMAGE X Y W H | windows TREE\n",
        argc > 0 ? argv[0] : "look");
    return 2;
}
