// SPDX-License-Identifier: GPL-3.0-or-later
#include "IcoFile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

namespace quotelark::iconbuilder {
namespace {

// Builds ICO files in memory from plain coloured squares and takes the bytes apart again, reading
// each number as little-endian, the way the format stores it. The layout test follows the
// directory to every embedded PNG and then lets Qt read the same bytes. The other tests hold the
// two failure answers: an empty array for pictures that cannot be stored, a null image for a
// drawing that is not there.
quint16 Get16(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
quint32 Get32(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

QImage Solid(int size, QColor colour) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(IcoFileTest, HoldsEveryPictureAsAPngEntry) {
    const std::vector<QImage> pictures = {Solid(16, Qt::red), Solid(22, QColor(0, 0, 255, 128)),
                                          Solid(256, Qt::green)};
    const QByteArray ico = IcoFile(pictures);
    // The readers above do not check bounds, so the header of 6 bytes and three entries of 16, 54
    // in all, must be there first.
    ASSERT_GE(ico.size(), 6 + 3 * 16);
    EXPECT_EQ(Get16(ico, 0), 0);
    EXPECT_EQ(Get16(ico, 2), 1);
    ASSERT_EQ(Get16(ico, 4), 3);
    const int widths[] = {16, 22, 0};  // 256 is written as 0
    // Picture data begins at byte 54, right behind the directory, and each picture must start
    // where the one before ended.
    quint32 expectedOffset = 6 + 3 * 16;
    for (int i = 0; i < 3; ++i) {
        const int entry = 6 + 16 * i;
        EXPECT_EQ(quint8(ico[entry]), widths[i]);
        EXPECT_EQ(quint8(ico[entry + 1]), widths[i]);
        EXPECT_EQ(Get16(ico, entry + 6), 32);
        const quint32 size = Get32(ico, entry + 8);
        const quint32 offset = Get32(ico, entry + 12);
        EXPECT_EQ(offset, expectedOffset);
        expectedOffset += size;
        ASSERT_LE(offset + size, quint32(ico.size()));
        // QImage's comparison also looks at the format, and the PNG reader may pick another one
        // than the source had.
        const QImage decoded =
            QImage::fromData(ico.mid(offset, size), "PNG").convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(decoded, pictures[std::size_t(i)]);
    }
    EXPECT_EQ(expectedOffset, quint32(ico.size()));

    // Qt's own reader sees every size.
    QBuffer buffer;
    buffer.setData(ico);
    QImageReader reader(&buffer, "ico");
    EXPECT_EQ(reader.imageCount(), 3);
}

TEST(IcoFileTest, RefusesWhatAnIconCannotHold) {
    EXPECT_TRUE(IcoFile({}).isEmpty());
    EXPECT_TRUE(IcoFile({QImage()}).isEmpty());
    // One picture too large refuses the whole file, even beside a good one: 256 is the last size
    // that fits.
    EXPECT_TRUE(IcoFile({Solid(16, Qt::red), Solid(257, Qt::red)}).isEmpty());
}

TEST(IcoFileTest, AMissingDrawingGivesNoPicture) {
    EXPECT_TRUE(RenderSvg("/nonexistent/drawing.svg", QSize(16, 16)).isNull());
}

}  // namespace
}  // namespace quotelark::iconbuilder
