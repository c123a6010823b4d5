// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the program's pictures from their drawings:
//   quotelark-iconbuilder icon <drawing.svg> <out.ico>
//       an icon file with the drawing at 16, 22, 32 and 48 pixels;
//   quotelark-iconbuilder picture <drawing.svg> <out.jpg> <width> <height>
//       a JPEG picture of the drawing at the given size, pixel for pixel: quality 97 and the
//       colour of every pixel kept (no chroma subsampling), so lettering stays crisp;
//   quotelark-iconbuilder png <drawing.svg> <out.png> <size>
//       a square PNG picture of the drawing with its transparency, for the desktop's icon theme;
//   quotelark-iconbuilder preview <out.png> <drawing.svg>...
//       every drawing at every icon size side by side, on light and dark ground, each pixel
//       shown three times as wide and high, for a close look.
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>

#include "IcoFile.h"
#include "JpegFile.h"

namespace {

using quotelark::iconbuilder::IcoFile;
using quotelark::iconbuilder::JpegFile;
using quotelark::iconbuilder::RenderSvg;

constexpr int kIconSizes[] = {16, 22, 32, 48};
constexpr int kPictureQuality = 97;

int Fail(const QString& message) {
    std::fprintf(stderr, "quotelark-iconbuilder: %s\n", qPrintable(message));
    return 1;
}

int BuildIcon(const QString& svg, const QString& out) {
    std::vector<QImage> pictures;
    for (int size : kIconSizes) {
        pictures.push_back(RenderSvg(svg, QSize(size, size)));
        if (pictures.back().isNull()) return Fail("cannot draw " + svg);
    }
    const QByteArray ico = IcoFile(pictures);
    QFile file(out);
    if (ico.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
        return Fail("cannot write " + out);
    }
    return 0;
}

int BuildPicture(const QString& svg, const QString& out, int width, int height) {
    const QImage drawing = RenderSvg(svg, QSize(width, height));
    if (drawing.isNull()) return Fail("cannot draw " + svg);
    QImage picture(drawing.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).drawImage(0, 0, drawing);
    // The file name tells the format: JPEG for the program, PNG for a look.
    if (!out.endsWith(".jpg", Qt::CaseInsensitive)) {
        return picture.save(out) ? 0 : Fail("cannot write " + out);
    }
    const QByteArray jpeg = JpegFile(picture, kPictureQuality);
    QFile file(out);
    if (jpeg.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) {
        return Fail("cannot write " + out);
    }
    return 0;
}

int BuildPng(const QString& svg, const QString& out, int size) {
    const QImage drawing = RenderSvg(svg, QSize(size, size));
    if (drawing.isNull()) return Fail("cannot draw " + svg);
    return drawing.save(out, "PNG") ? 0 : Fail("cannot write " + out);
}

int BuildPreview(const QString& out, const QStringList& svgs) {
    constexpr int kZoom = 3;
    constexpr int kCell = 52 * kZoom;
    QImage sheet(kCell * 8, kCell * int(svgs.size()), QImage::Format_RGB32);
    sheet.fill(QColor(240, 240, 240));
    QPainter painter(&sheet);
    painter.fillRect(kCell * 4, 0, kCell * 4, sheet.height(), QColor(40, 44, 52));
    for (int row = 0; row < svgs.size(); ++row) {
        for (int ground = 0; ground < 2; ++ground) {
            for (int column = 0; column < 4; ++column) {
                const int size = kIconSizes[column];
                const QImage icon = RenderSvg(svgs[row], QSize(size, size));
                if (icon.isNull()) return Fail("cannot draw " + svgs[row]);
                const int shown = size * kZoom;
                painter.drawImage(QRect((ground * 4 + column) * kCell + (kCell - shown) / 2,
                                        row * kCell + (kCell - shown) / 2, shown, shown),
                                  icon);
            }
        }
    }
    painter.end();
    return sheet.save(out, "PNG") ? 0 : Fail("cannot write " + out);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == "icon") return BuildIcon(args[1], args[2]);
    if (args.size() == 5 && args[0] == "picture") {
        return BuildPicture(args[1], args[2], args[3].toInt(), args[4].toInt());
    }
    if (args.size() == 4 && args[0] == "png") return BuildPng(args[1], args[2], args[3].toInt());
    if (args.size() >= 3 && args[0] == "preview") return BuildPreview(args[1], args.mid(2));
    return Fail(
        "usage: icon <svg> <ico> | picture <svg> <jpg> <width> <height> | "
        "png <svg> <png> <size> | preview <png> <svg>...");
}
