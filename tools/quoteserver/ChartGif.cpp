/*
 * Draws a price chart into a buffer of palette indexes and encodes that buffer as a GIF in memory.
 * Drawing goes from back to front, with grid, axes, fill, line and labels, since later pixels
 * replace earlier ones. The encoder then hands the buffer to giflib row by row, and giflib returns
 * the bytes through a callback.
 */
#include "ChartGif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "PriceModel.h"

namespace quotelark::quoteserver {

namespace {

// The values are indexes into kPalette, so both must keep the same order.
enum Colour : GifByteType { kWhite, kGrid, kAxis, kText, kMonth, kQuarter, kYear, kFill };

// giflib accepts only colour maps whose size is a power of two.
constexpr GifColorType kPalette[8] = {
    {255, 255, 255}, {220, 220, 220}, {96, 96, 96}, {0, 0, 0},
    {0, 96, 192},    {0, 144, 64},    {192, 64, 0}, {232, 240, 250},
};

// Digits, '.' and ',' in a 3 x 5 pixel font, one row per entry, bit 2 = left column.
constexpr unsigned char kGlyphs[12][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 0, 0, 0, 2}, {0, 0, 0, 2, 4},
};

// Holds one palette index per pixel, row after row from the top. All drawing goes through Set,
// which drops points outside the image, so callers need not clip.
class Canvas {
  public:
    Canvas() : pixels_(kChartWidth * kChartHeight, kWhite) {}

    void Set(int x, int y, GifByteType colour) {
        if (x >= 0 && x < kChartWidth && y >= 0 && y < kChartHeight) {
            pixels_[y * kChartWidth + x] = colour;
        }
    }
    void HLine(int x0, int x1, int y, GifByteType colour) {
        for (int x = x0; x <= x1; ++x) Set(x, y, colour);
    }
    // The ends may come in either order, which the chart line needs because it rises and falls.
    void VLine(int x, int y0, int y1, GifByteType colour) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) Set(x, y, colour);
    }
    // Text at twice the font's size.
    void Text(int x, int y, const std::string& text, GifByteType colour) {
        for (char c : text) {
            // A character without a glyph draws nothing but still takes up its width.
            int glyph = c >= '0' && c <= '9' ? c - '0' : c == '.' ? 10 : c == ',' ? 11 : -1;
            if (glyph >= 0) {
                for (int row = 0; row < 5; ++row) {
                    for (int col = 0; col < 3; ++col) {
                        // 4 >> col picks the column's bit: a row value of 6 lights the left and
                        // middle columns.
                        if (kGlyphs[glyph][row] & (4 >> col)) {
                            // The four values of d cover a 2 x 2 block: d % 2 steps right and d /
                            // 2 steps down.
                            for (int d = 0; d < 4; ++d)
                                Set(x + col * 2 + d % 2, y + row * 2 + d / 2, colour);
                        }
                    }
                }
            }
            // Six pixels of glyph and two of gap.
            x += 8;
        }
    }
    const std::vector<GifByteType>& Pixels() const { return pixels_; }

  private:
    std::vector<GifByteType> pixels_;
};

// giflib takes a return value other than length as a failed write.
int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

std::vector<std::uint8_t> Encode(const Canvas& canvas) {
    std::vector<std::uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, WriteToVector, &error);
    if (gif == nullptr) return {};
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(8, kPalette);
    // The chain stops at the first failure. The image has no colour map of its own and uses the
    // screen's.
    bool ok = map != nullptr &&
              EGifPutScreenDesc(gif, kChartWidth, kChartHeight, 8, kWhite, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, kChartWidth, kChartHeight, false, nullptr) == GIF_OK;
    std::vector<GifByteType> row(kChartWidth);
    for (int y = 0; ok && y < kChartHeight; ++y) {
        std::copy_n(canvas.Pixels().begin() + y * kChartWidth, kChartWidth, row.begin());
        ok = EGifPutLine(gif, row.data(), kChartWidth) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The close comes first in the condition so that it runs even after a failed step; it also
    // writes the end of the file.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) return {};
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> DrawChartGif(const std::vector<double>& prices, int period) {
    constexpr int left = 70, right = kChartWidth - 10, top = 12, bottom = kChartHeight - 16;
    Canvas canvas;
    // The plot box is 360 wide and 272 high, so the lines fall 68 apart here and 60 apart across.
    // The axes come afterwards to cover the grid at the left and bottom edges.
    for (int i = 0; i <= 4; ++i) canvas.HLine(left, right, top + (bottom - top) * i / 4, kGrid);
    for (int i = 0; i <= 6; ++i) canvas.VLine(left + (right - left) * i / 6, top, bottom, kGrid);
    canvas.HLine(left, right, bottom, kAxis);
    canvas.VLine(left, top, bottom, kAxis);

    if (!prices.empty()) {
        const auto range = std::minmax_element(prices.begin(), prices.end());
        const double low = *range.first;
        const double high = *range.second;
        // Equal prices would divide by zero; a span of 1 puts them all on the bottom line.
        double span = high - low > 0 ? high - low : 1.0;
        auto yOf = [&](double price) {
            // y grows downwards: for prices from 10 to 20, 15 lies at 284 - 136 = 148.
            return bottom - static_cast<int>(std::lround((price - low) / span * (bottom - top)));
        };
        auto xOf = [&](std::size_t i) {
            // A single price has no spacing to divide by and goes to the right edge.
            return prices.size() < 2
                       ? right
                       : left + static_cast<int>(i * (right - left) / (prices.size() - 1));
        };
        GifByteType line = period == 1 ? kMonth : period == 2 ? kQuarter : kYear;
        for (std::size_t i = 0; i < prices.size(); ++i) {
            int x0 = xOf(i), y0 = yOf(prices[i]);
            // The last price has no successor, so its segment shrinks to one column, and the x1 ==
            // x0 tests below avoid dividing by zero.
            int x1 = i + 1 < prices.size() ? xOf(i + 1) : x0;
            int y1 = i + 1 < prices.size() ? yOf(prices[i + 1]) : y0;
            for (int x = x0; x <= x1; ++x) {
                int y = x1 == x0 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
                // The fill starts two pixels below the line's height because the line is two
                // pixels thick.
                canvas.VLine(x, y + 2, bottom - 1, kFill);
            }
            for (int x = x0; x <= x1; ++x) {
                int ya = x1 == x0 ? y0 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
                int yb = x1 == x0 ? y1 : y0 + (y1 - y0) * (x + 1 - x0) / (x1 - x0);
                // Each column is stroked up to the height of the next one, so steep parts have no
                // gaps: a rise of 136 over 17 columns gives strokes spanning 8 pixels.
                canvas.VLine(x, ya, x == x1 ? ya : yb, line);
                canvas.VLine(x, ya + 1, (x == x1 ? ya : yb) + 1, line);
            }
        }
        canvas.Text(4, top - 4, FormatPrice(high), kText);
        canvas.Text(4, bottom - 6, FormatPrice(low), kText);
    }
    return Encode(canvas);
}

}  // namespace quotelark::quoteserver
