// SPDX-License-Identifier: GPL-3.0-or-later
#include "IcoFile.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

namespace quotelark::iconbuilder {

namespace {

// Turns pictures into the bytes of a Windows icon, and SVG drawings into pictures. IcoFile encodes
// every picture to PNG before writing anything, because the directory at the front states each
// PNG's length and position. The two helpers append its numbers in little-endian order, whatever
// the machine's own.
void Put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void Put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

}  // namespace

QByteArray IcoFile(const std::vector<QImage>& pictures) {
    constexpr int kHeaderSize = 6;
    constexpr int kEntrySize = 16;
    std::vector<QByteArray> pngs;
    for (const QImage& picture : pictures) {
        if (picture.isNull() || picture.width() > 256 || picture.height() > 256) return {};
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // One failed picture ends the whole call, so pngs[i] is the encoding of pictures[i] in the
        // directory loop.
        if (!picture.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG")) return {};
        pngs.push_back(png);
    }
    if (pngs.empty()) return {};

    QByteArray out;
    Put16(out, 0);  // reserved
    Put16(out, 1);  // an icon, not a cursor
    Put16(out, quint16(pngs.size()));
    // The first PNG follows the directory directly: with four pictures it starts at 6 + 4 * 16 =
    // 70. Each entry moves the offset on by its own PNG's length, so the data must be appended in
    // the same order.
    quint32 offset = kHeaderSize + kEntrySize * quint32(pngs.size());
    for (std::size_t i = 0; i < pngs.size(); ++i) {
        // 256 pixels are written as 0.
        out.append(char(pictures[i].width() & 0xFF));
        out.append(char(pictures[i].height() & 0xFF));
        out.append(char(0));  // no palette
        out.append(char(0));  // reserved
        Put16(out, 1);        // colour planes
        Put16(out, 32);       // bits per pixel
        Put32(out, quint32(pngs[i].size()));
        Put32(out, offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs) out += png;
    return out;
}

QImage RenderSvg(const QString& svgFile, QSize size) {
    QSvgRenderer renderer(svgFile);
    if (!renderer.isValid()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is stretched over the whole image, so its proportions change if size has others.
    renderer.render(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace quotelark::iconbuilder
