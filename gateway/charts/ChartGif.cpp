/*
 * Picks the closes a chart period covers, finds where date marks belong on the time axis, and
 * draws both as a small GIF held in memory. DrawChartGif paints onto a Canvas, one palette index
 * per pixel, and later strokes overwrite earlier ones, so the grid comes first, then the fill and
 * line, then the text. Encode then hands the finished pixels to giflib row by row, and giflib
 * sends its output to a byte vector through WriteToVector. The closes must be ordered oldest
 * first, since the newest is taken from the back and marks compare each close with the one before
 * it.
 */
#include "ChartGif.h"

#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "Text.h"

namespace quotelark::quoteserver {

namespace {

// The values are indexes into kPalette, so the two must keep the same order.
enum Colour : GifByteType { kWhite, kGrid, kAxis, kText, kMonth, kQuarter, kYear, kFill };

// giflib makes a colour map only for a power of two entries, so a ninth colour would mean growing
// the table to 16 and changing the count in Encode.
constexpr GifColorType kPalette[8] = {
    {255, 255, 255}, {220, 220, 220}, {96, 96, 96}, {0, 0, 0},
    {0, 96, 192},    {0, 144, 64},    {192, 64, 0}, {232, 240, 250},
};

// Digits, '.', ',' and the capitals of the month names in a 3 x 5 pixel font, one row per
// entry, bit 2 = left column.
constexpr unsigned char kDigits[12][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 0, 0, 0, 2}, {0, 0, 0, 2, 4},
};
struct Letter {
    char c;
    unsigned char rows[5];
};
constexpr Letter kLetters[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'J', {1, 1, 1, 5, 2}},
    {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}},
    {'P', {6, 5, 6, 4, 4}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'Y', {5, 5, 2, 2, 2}},
};

// The rows of a character; null for a blank and any character the font does not have.
const unsigned char* Glyph(char c) {
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    if (c == '.') return kDigits[10];
    if (c == ',') return kDigits[11];
    for (const Letter& letter : kLetters) {
        if (letter.c == c) return letter.rows;
    }
    return nullptr;
}

constexpr int kAdvance = 8;  // pixels from one character to the next

// The picture while it is being drawn. Set drops points outside it, so callers may draw past an
// edge without checking.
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
    // The ends may come in either order, which the price line relies on when it rises.
    void VLine(int x, int y0, int y1, GifByteType colour) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) Set(x, y, colour);
    }
    // Text at twice the font's size.
    void Text(int x, int y, const std::string& text, GifByteType colour) {
        for (char c : text) {
            if (const unsigned char* glyph = Glyph(c)) {
                for (int row = 0; row < 5; ++row) {
                    for (int col = 0; col < 3; ++col) {
                        // 4 >> col tests bits 2, 1 and 0 for the left, middle and right column: a
                        // row of 6 sets the left and middle ones.
                        if (glyph[row] & (4 >> col)) {
                            // d counts through a 2 x 2 block: d % 2 is the column in it and d / 2
                            // the row.
                            for (int d = 0; d < 4; ++d)
                                Set(x + col * 2 + d % 2, y + row * 2 + d / 2, colour);
                        }
                    }
                }
            }
            // A blank or a character without a glyph still takes its full width, so the label
            // width worked out from the text length holds.
            x += kAdvance;
        }
    }
    const std::vector<GifByteType>& Pixels() const { return pixels_; }

  private:
    std::vector<GifByteType> pixels_;
};

// giflib's output callback. UserData is the vector given to EGifOpen, and giflib takes any count
// other than length as a failed write.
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
    // The steps stop at the first failure, and ok then also keeps the row loop from running.
    bool ok = map != nullptr &&
              EGifPutScreenDesc(gif, kChartWidth, kChartHeight, 8, kWhite, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, kChartWidth, kChartHeight, false, nullptr) == GIF_OK;
    std::vector<GifByteType> row(kChartWidth);
    for (int y = 0; ok && y < kChartHeight; ++y) {
        // EGifPutLine takes a pointer to non-const pixels, so each row is copied out of the const
        // canvas first.
        std::copy_n(canvas.Pixels().begin() + y * kChartWidth, kChartWidth, row.begin());
        ok = EGifPutLine(gif, row.data(), kChartWidth) == GIF_OK;
    }
    // The screen description holds its own copy of the map, so this one can be freed before the
    // file is closed.
    GifFreeMapObject(map);
    // The close stands first in the condition so that it runs after a failed step too and frees
    // gif. It also writes the end of the file, so its own failure discards the bytes as well.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) return {};
    return bytes;
}

}  // namespace

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

year_month_day DateOf(std::int32_t day) { return year_month_day{sys_days{days{day}}}; }

const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Days since 1970-01-01 of the Monday of the day's week (1970-01-01 was a Thursday).
std::int32_t WeekOf(std::int32_t day) {
    // The second + 7 and % 7 keep the result in 0 to 6 for days before 1970. Day 0 gives 3, a
    // Thursday, so its week begins on day -3.
    const std::int32_t weekday = ((day + 3) % 7 + 7) % 7;  // 0 = Monday
    return day - weekday;
}

}  // namespace

std::vector<DatedClose> ClosesForPeriod(const std::vector<DatedClose>& closes, int period) {
    if (closes.empty() || period < 1 || period > 3) return {};
    static constexpr int kMonthsBack[] = {0, 1, 3, 12};
    const year_month_day newest = DateOf(closes.back().day);
    year_month_day start = newest - std::chrono::months{kMonthsBack[period]};
    // Taking a month from 31 March gives 31 February, which is no date, so the last day of
    // February is used.
    if (!start.ok()) start = start.year() / start.month() / std::chrono::last;  // 31 March - 1
    const auto from = static_cast<std::int32_t>(sys_days(start).time_since_epoch().count());
    std::vector<DatedClose> shown;
    for (const DatedClose& close : closes) {
        // The start day itself is left out: with the newest close on 15 March, the month chart
        // begins with 16 February.
        if (close.day > from) shown.push_back(close);
    }
    return shown;
}

std::vector<AxisMark> AxisMarks(const std::vector<DatedClose>& closes, int period) {
    std::vector<AxisMark> marks;
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const year_month_day date = DateOf(closes[i].day);
        const unsigned month = static_cast<unsigned>(date.month());
        if (period == 1) {
            // The first close has none before it to compare with, so it counts only when it is
            // itself a Monday. Later ones count when their week differs from the previous close's,
            // so a week whose Monday has no close is still marked.
            const bool starts = i == 0 ? WeekOf(closes[i].day) == closes[i].day
                                       : WeekOf(closes[i].day) != WeekOf(closes[i - 1].day);
            if (starts) {
                marks.push_back({i, std::to_string(static_cast<unsigned>(date.day())) + " " +
                                        kMonths[month - 1]});
            }
        } else {
            const bool starts = i == 0 ? static_cast<unsigned>(date.day()) == 1
                                       : DateOf(closes[i - 1].day).month() != date.month();
            if (starts) {
                marks.push_back({i, period == 3 && month == 1
                                        ? std::to_string(static_cast<int>(date.year()))
                                        : std::string(kMonths[month - 1])});
            }
        }
    }
    return marks;
}

std::vector<std::uint8_t> DrawChartGif(const std::vector<DatedClose>& closes, int period) {
    constexpr int left = 70, right = kChartWidth - 10, top = 12, bottom = kChartHeight - 16;
    Canvas canvas;
    for (int i = 0; i <= 4; ++i) canvas.HLine(left, right, top + (bottom - top) * i / 4, kGrid);
    for (int i = 0; i <= 6; ++i) canvas.VLine(left + (right - left) * i / 6, top, bottom, kGrid);
    canvas.HLine(left, right, bottom, kAxis);
    canvas.VLine(left, top, bottom, kAxis);

    std::vector<double> prices;
    prices.reserve(closes.size());
    for (const DatedClose& close : closes) prices.push_back(close.close);
    auto xOf = [&](std::size_t i) {
        // A single close stands at the right edge, which also avoids dividing by zero. Three
        // closes stand at x 70, 250 and 430.
        return prices.size() < 2
                   ? right
                   : left + static_cast<int>(i * (right - left) / (prices.size() - 1));
    };

    if (!prices.empty()) {
        const auto range = std::minmax_element(prices.begin(), prices.end());
        const double low = *range.first;
        const double high = *range.second;
        // When all prices are equal the span would be 0, so 1.0 is used and the line runs flat
        // along the bottom.
        double span = high - low > 0 ? high - low : 1.0;
        auto yOf = [&](double price) {
            // Rows grow downwards, hence the subtraction. With a low of 10 and a high of 20, a
            // price of 15 lies 136 of the 272 rows up, at y 148.
            return bottom - static_cast<int>(std::lround((price - low) / span * (bottom - top)));
        };
        GifByteType line = period == 1 ? kMonth : period == 2 ? kQuarter : kYear;
        for (std::size_t i = 0; i < prices.size(); ++i) {
            int x0 = xOf(i), y0 = yOf(prices[i]);
            // The last close has no next one, so its segment shrinks to a single column.
            int x1 = i + 1 < prices.size() ? xOf(i + 1) : x0;
            int y1 = i + 1 < prices.size() ? yOf(prices[i + 1]) : y0;
            for (int x = x0; x <= x1; ++x) {
                int y = x1 == x0 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
                // The fill starts two rows down because the line takes rows y and y + 1.
                canvas.VLine(x, y + 2, bottom - 1, kFill);
            }
            for (int x = x0; x <= x1; ++x) {
                int ya = x1 == x0 ? y0 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
                // Each column runs down or up to the height of the next, so a steep line has no
                // gaps: from (10, 100) to (14, 120), column 10 covers rows 100 to 105.
                int yb = x1 == x0 ? y1 : y0 + (y1 - y0) * (x + 1 - x0) / (x1 - x0);
                canvas.VLine(x, ya, x == x1 ? ya : yb, line);
                // The same run one row lower makes the line two pixels thick.
                canvas.VLine(x, ya + 1, (x == x1 ? ya : yb) + 1, line);
            }
        }
        canvas.Text(4, top - 4, FormatPrice(high), kText);
        canvas.Text(4, bottom - 6, FormatPrice(low), kText);
    }

    // Date marks: a tick below the axis, the label centred under it where it does not run into
    // the label before it or off the picture.
    int labelsEnd = 0;
    for (const AxisMark& mark : AxisMarks(closes, period)) {
        const int x = xOf(mark.index);
        canvas.VLine(x, bottom + 1, bottom + 3, kAxis);
        // A glyph is 6 pixels wide and the advance 8, so the gap after the last character is taken
        // off: "3 MAR" is 38 pixels wide.
        const int width = static_cast<int>(mark.label.size()) * kAdvance - 2;
        const int start = std::clamp(x - width / 2, left - 20, kChartWidth - 2 - width);
        // At least 6 pixels must separate two labels. The tick is already drawn, so a skipped
        // label still leaves its mark.
        if (start < labelsEnd + 6) continue;
        canvas.Text(start, bottom + 5, mark.label, kText);
        labelsEnd = start + width;
    }
    return Encode(canvas);
}

}  // namespace quotelark::quoteserver
