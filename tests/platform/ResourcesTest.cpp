// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures the build puts beside the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <cstdlib>

namespace quotelark {
namespace {

const char* const kStatusIcons[] = {"mipac.ico", "error.ico", "arw05up.ico", "arw05dn.ico",
                                    "key06.ico", "buy.ico",   "sell.ico"};

QString BinFile(const char* name) {
    return QDir(qEnvironmentVariable("QUOTELARK_BIN_DIR")).filePath(name);
}

// Returns the first picture in the file whose width matches, or a null image when none does or the
// file cannot be read. Only the width is compared, so callers check the height.
QImage IconAt(const char* name, int size) {
    QImageReader reader(BinFile(name));
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        const QImage image = reader.read();
        if (image.width() == size) return image.convertToFormat(QImage::Format_ARGB32);
    }
    return {};
}

// The mean difference of two pictures over all pixels and channels, 0 to 255.
double Difference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    // Opaque black against opaque white adds 765 a pixel, a mean of 191.25. The pictures must be
    // equal in size, and two empty ones would divide zero by zero.
    return sum / (a.width() * a.height() * 4);
}

TEST(ResourcesTest, EveryIconHoldsTheTraySizes) {
    std::vector<const char*> icons(std::begin(kStatusIcons), std::end(kStatusIcons));
    icons.push_back("quotelark.ico");
    for (const char* icon : icons) {
        for (int size : {16, 22, 32, 48}) {
            const QImage image = IconAt(icon, size);
            // A missing size comes back null, with size 0 x 0, and stops the test here before a
            // pixel is read from it.
            ASSERT_EQ(image.size(), QSize(size, size)) << icon;
            // A drawing with a transparent surround, not an empty or a full square.
            EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << icon << " at " << size;
        }
    }
}

TEST(ResourcesTest, StatusIconsAreDistinctAtTheSmallestSize) {
    for (std::size_t i = 0; i < std::size(kStatusIcons); ++i) {
        for (std::size_t j = i + 1; j < std::size(kStatusIcons); ++j) {
            const QImage a = IconAt(kStatusIcons[i], 16);
            const QImage b = IconAt(kStatusIcons[j], 16);
            ASSERT_FALSE(a.isNull() || b.isNull());
            // At 16 x 16 there are 1024 channel values, so the differences must sum to more than
            // 25600: 34 pixels turned from opaque black to opaque white pass (26010), 33 do not
            // (25245).
            EXPECT_GT(Difference(a, b), 25.0) << kStatusIcons[i] << " and " << kStatusIcons[j];
        }
    }
}

TEST(ResourcesTest, TheSplashPictureIsAJpegOfItsSize) {
    QImageReader reader(BinFile("splash.jpg"));
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.read().size(), QSize(211, 75));
}

// Crisp lettering in a JPEG: every colour component at every pixel (sampling 1 x 1 in the frame
// header) and fine quantisation (no step above 12: quality 95 or better).
TEST(ResourcesTest, TheSplashPictureKeepsEveryPixelsColourAtHighQuality) {
    QFile file(BinFile("splash.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray jpeg = file.readAll();
    auto byte = [&](qsizetype i) { return static_cast<unsigned char>(jpeg[i]); };
    int frames = 0, tables = 0;
    for (qsizetype i = 2; i + 4 <= jpeg.size() && byte(i) == 0xFF;) {
        const unsigned char marker = byte(i + 1);
        // The big-endian length counts its own two bytes but not the marker's, hence the step of 2
        // + length: 0x00 0x43 is 67, one table of 65 bytes, and the next marker lies 69 bytes on.
        const qsizetype length = byte(i + 2) * 256 + byte(i + 3);
        ASSERT_LE(i + 2 + length, jpeg.size());
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            ++frames;
            // Precision, height and width take i + 4 to i + 8. Three bytes a component follow the
            // count, with the sampling factors in the middle one: i + 11, i + 14, i + 17.
            const int components = byte(i + 9);
            EXPECT_EQ(components, 3);
            for (int c = 0; c < components; ++c) EXPECT_EQ(byte(i + 11 + 3 * c), 0x11) << c;
        }
        if (marker == 0xDB) {
            for (qsizetype t = i + 4; t < i + 2 + length; t += 65) {
                ASSERT_EQ(byte(t) >> 4, 0) << "8-bit table";
                ++tables;
                for (int k = 1; k <= 64; ++k) EXPECT_LE(byte(t + k), 12) << "entry " << k;
            }
        }
        if (marker == 0xDA) break;  // the picture's data follows
        i += 2 + length;
    }
    // Without these counts a walk that met no frame or table would pass unchecked.
    EXPECT_EQ(frames, 1);
    EXPECT_GE(tables, 1);
}

}  // namespace
}  // namespace quotelark
