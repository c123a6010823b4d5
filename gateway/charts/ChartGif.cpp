// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChartGif.h"

#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "ChartFont.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

// The palette: the chart's colours, then the grey levels of the labels' ink on white.
enum Colour : GifByteType { kWhite, kGrid, kAxis, kText, kMonth, kQuarter, kYear, kFill, kInk };
constexpr int kInkLevels = 15;  // kInk + level - 1 for the font's levels 1 to 15
// The chart's 8 colours and 15 ink levels use 23 entries; a GIF colour map needs a power of two,
// so the rest stay white.
constexpr int kPaletteSize = 32;

ColorMapObject* MakePalette() {
    GifColorType colours[kPaletteSize];
    const GifColorType chart[kInk] = {
        {255, 255, 255}, {222, 222, 222}, {96, 96, 96}, {32, 32, 32},
        {0, 96, 192},    {0, 144, 64},    {192, 64, 0}, {232, 240, 250},
    };
    for (int i = 0; i < kPaletteSize; ++i) colours[i] = {255, 255, 255};
    for (int i = 0; i < kInk; ++i) colours[i] = chart[i];
    for (int level = 1; level <= kInkLevels; ++level) {
        const auto mix = [level](int ink) {
            // Level 15 is the full ink and lower levels move towards white: for ink 32, level 5
            // gives 255 - 223 * 5 / 15 = 181.
            return static_cast<GifByteType>(255 - (255 - ink) * level / kInkLevels);
        };
        colours[kInk + level - 1] = {mix(32), mix(32), mix(32)};
    }
    // The map holds its own copy of the colours, so the local array may go; the caller frees the
    // map.
    return GifMakeMapObject(kPaletteSize, colours);
}

// Null for a character the font lacks. Text and TextWidth both skip such a character, so the
// measured width matches what is drawn.
const FontGlyph* GlyphOf(char c) {
    for (int i = 0; i < kFontGlyphCount; ++i) {
        if (kFontGlyphs[i].c == c) return &kFontGlyphs[i];
    }
    return nullptr;
}

// Takes digits and lower-case a to f, the form the font's levels must have.
int LevelOf(char hex) { return hex <= '9' ? hex - '0' : hex - 'a' + 10; }

class Canvas {
  public:
    Canvas() : pixels_(kChartWidth * kChartHeight, kWhite) {}

    // Points off the picture are dropped, so lines and text may run over its edges without writing
    // outside the pixels.
    void Set(int x, int y, GifByteType colour) {
        if (x >= 0 && x < kChartWidth && y >= 0 && y < kChartHeight) {
            pixels_[y * kChartWidth + x] = colour;
        }
    }
    void HLine(int x0, int x1, int y, GifByteType colour) {
        for (int x = x0; x <= x1; ++x) Set(x, y, colour);
    }
    void VLine(int x, int y0, int y1, GifByteType colour) {
        // The ends may come in either order, which the rising and falling price line relies on;
        // HLine draws nothing when x1 is below x0.
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) Set(x, y, colour);
    }
    // Text whose cell has its top left corner at x, y. Labels lie on white: each ink level
    // stands for its mix of ink and white.
    void Text(int x, int y, const std::string& text) {
        for (char c : text) {
            const FontGlyph* glyph = GlyphOf(c);
            if (glyph == nullptr) continue;
            for (int row = 0; row < kFontHeight; ++row) {
                for (int col = 0; col < glyph->advance; ++col) {
                    const int level = LevelOf(glyph->levels[row * glyph->advance + col]);
                    // Blank cells are left as they are, so a glyph does not wipe out what lies
                    // beneath its cell.
                    if (level > 0)
                        Set(x + col, y + row, static_cast<GifByteType>(kInk + level - 1));
                }
            }
            x += glyph->advance;
        }
    }
    const std::vector<GifByteType>& Pixels() const { return pixels_; }

  private:
    std::vector<GifByteType> pixels_;
};

// The write callback of giflib: UserData is the vector handed to EGifOpen, and returning the full
// length reports success.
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
    ColorMapObject* map = MakePalette();
    // The steps must run in this order, and the first failure skips the rest, the rows included.
    bool ok = map != nullptr &&
              EGifPutScreenDesc(gif, kChartWidth, kChartHeight, 8, kWhite, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, kChartWidth, kChartHeight, false, nullptr) == GIF_OK;
    std::vector<GifByteType> row(kChartWidth);
    for (int y = 0; ok && y < kChartHeight; ++y) {
        // EGifPutLine wants writable pixels, so the row is copied out of the const canvas.
        std::copy_n(canvas.Pixels().begin() + y * kChartWidth, kChartWidth, row.begin());
        ok = EGifPutLine(gif, row.data(), kChartWidth) == GIF_OK;
    }
    // The screen descriptor took its own copy of the map, so this one is freed here whether or not
    // the steps worked.
    GifFreeMapObject(map);
    // The close stands first in the condition so that it also runs after a failed step. Any
    // failure gives an empty result rather than half a picture.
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

// Days since 1970-01-01 of the Monday of the day's week.
std::int32_t WeekOf(std::int32_t day) { return day - WeekdayOf(day); }

}  // namespace

std::vector<DatedClose> ClosesForPeriod(const std::vector<DatedClose>& closes, int period) {
    if (closes.empty() || period < 1 || period > 3) return {};
    static constexpr int kMonthsBack[] = {0, 1, 3, 12};
    // The last close is taken as the newest, so the closes must come in ascending order of day.
    const year_month_day newest = DateOf(closes.back().day);
    year_month_day start = newest - std::chrono::months{kMonthsBack[period]};
    if (!start.ok()) start = start.year() / start.month() / std::chrono::last;  // 31 March - 1
    const auto from = static_cast<std::int32_t>(sys_days(start).time_since_epoch().count());
    std::vector<DatedClose> shown;
    for (const DatedClose& close : closes) {
        // The start day itself is left out: with the newest close on 15 May, the one-month chart
        // begins with the first close after 15 April.
        if (close.day > from) shown.push_back(close);
    }
    return shown;
}

std::vector<AxisMark> AxisMarks(const std::vector<DatedClose>& closes, int period) {
    std::vector<AxisMark> marks;
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const year_month_day date = DateOf(closes[i].day);
        const unsigned month = static_cast<unsigned>(date.month());
        std::string label;
        if (period == 1) {
            // A week is marked at its first close, whichever weekday that is: after a Friday
            // close, a Tuesday one gets the mark if Monday has none. The chart's first close is
            // marked only if it is a Monday, since otherwise its week began before the chart.
            const bool starts = i == 0 ? WeekOf(closes[i].day) == closes[i].day
                                       : WeekOf(closes[i].day) != WeekOf(closes[i - 1].day);
            if (starts)
                label =
                    std::to_string(static_cast<unsigned>(date.day())) + " " + kMonths[month - 1];
        } else if (i == 0 || DateOf(closes[i - 1].day).month() != date.month()) {
            label = kMonths[month - 1];
        }
        if (label.empty()) continue;
        // Compared with the last mark, not the last close, so the year goes to the first mark
        // within it.
        const bool newYear =
            marks.empty() || DateOf(closes[marks.back().index].day).year() != date.year();
        marks.push_back(
            {i, label, newYear ? std::to_string(static_cast<int>(date.year())) : std::string()});
    }
    return marks;
}

namespace {

// Where texts of these widths centred at these places start, the first moved in to start at
// `start` or after, the last to end by `end`.
std::vector<double> Centred(const std::vector<double>& centres, const std::vector<int>& widths,
                            double start, double end) {
    std::vector<double> lefts;
    for (std::size_t i = 0; i < centres.size(); ++i) lefts.push_back(centres[i] - widths[i] / 2.0);
    // With a single label both limits apply to it, and the right one, applied last, wins.
    if (!lefts.empty()) {
        lefts.front() = std::max(lefts.front(), start);
        lefts.back() = std::min(lefts.back(), end - widths.back());
    }
    return lefts;
}

bool KeepGap(const std::vector<double>& lefts, const std::vector<int>& widths) {
    for (std::size_t i = 1; i < lefts.size(); ++i) {
        if (lefts[i] < lefts[i - 1] + widths[i - 1] + kDateLabelGap) return false;
    }
    return true;
}

}  // namespace

// Tries the label choices from the densest to the sparsest and takes the first whose labels keep
// their gaps; the last choice is taken even if they do not. Positions are in pixels from the
// plot's left edge, so the margin of roomLeft pixels lies at negative values. The years are placed
// afterwards, under the labels that remain.
std::vector<AxisMark> ShownMarks(const std::vector<DatedClose>& closes, int period,
                                 double pixelsPerClose, double roomLeft) {
    const std::vector<AxisMark> marks = AxisMarks(closes, period);
    if (marks.empty()) return {};
    const double end =
        static_cast<double>(closes.size() - 1) * pixelsPerClose + kDateLabelRightRoom;
    // The quarter and year charts start inside a month unless their first close is its first day.
    const bool startsInside =
        period != 1 && static_cast<unsigned>(DateOf(closes[0].day).day()) != 1;
    // Months are counted from January, not from the chart's start, so a step of 3 shows JAN, APR,
    // JUL and OCT wherever the chart begins.
    auto counted = [&](std::size_t i) -> std::size_t {
        if (period == 1) return i;
        return static_cast<unsigned>(DateOf(closes[marks[i].index].day).month()) - 1;
    };

    struct Choice {
        std::size_t every;
        bool initials;
    };
    std::vector<Choice> choices = {{1, false}};
    // Single letters for all months are tried before any month is left out; the month chart's
    // labels begin with the day's number, so they are not shortened.
    if (period != 1) choices.push_back({1, true});
    for (std::size_t step : {2, 3, 4, 6, 12}) choices.push_back({step, false});

    std::vector<AxisMark> shown;
    for (std::size_t c = 0; c < choices.size(); ++c) {
        const Choice choice = choices[c];
        auto text = [&](const AxisMark& mark) {
            return choice.initials ? mark.label.substr(0, 1) : mark.label;
        };
        std::vector<AxisMark> picked;
        std::vector<double> centres;
        std::vector<int> widths;
        // The month the chart starts inside is held back here, so that lack of room for it does
        // not force a sparser choice on the others.
        for (std::size_t i = startsInside ? 1 : 0; i < marks.size(); ++i) {
            if (counted(i) % choice.every != 0) continue;
            picked.push_back(marks[i]);
            picked.back().label = text(marks[i]);
            centres.push_back(static_cast<double>(marks[i].index) * pixelsPerClose);
            widths.push_back(TextWidth(picked.back().label));
        }
        const std::vector<double> lefts = Centred(centres, widths, -roomLeft, end);
        if (!KeepGap(lefts, widths) && c + 1 < choices.size()) continue;
        for (std::size_t i = 0; i < picked.size(); ++i) picked[i].labelLeft = lefts[i];
        // The month the chart starts inside, at the plot's left edge: moved left to keep the gap.
        if (startsInside && counted(0) % choice.every == 0) {
            AxisMark first = marks[0];
            first.label = text(first);
            const int width = TextWidth(first.label);
            // Its close is at place 0, so centring puts the left edge at minus half the width.
            first.labelLeft = std::min(-width / 2.0, end - width);
            if (!picked.empty()) {
                first.labelLeft =
                    std::min(first.labelLeft, picked[0].labelLeft - kDateLabelGap - width);
            }
            // Left out when it would pass the left margin; the other labels stay as they are.
            if (first.labelLeft >= -roomLeft) picked.insert(picked.begin(), first);
        }
        shown = std::move(picked);
        break;
    }

    // The second row: the year under the first label of each year, the last moved in, the first
    // moved left to keep the gap or left out.
    std::vector<std::size_t> bearers;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto year = DateOf(closes[shown[i].index].day).year();
        // Worked out anew, because the mark that bore the year in AxisMarks may have been dropped.
        shown[i].year = i == 0 || DateOf(closes[shown[i - 1].index].day).year() != year
                            ? std::to_string(static_cast<int>(year))
                            : std::string();
        if (!shown[i].year.empty()) bearers.push_back(i);
    }
    double next = end + kDateLabelGap;  // where the year to the right starts
    // Goes from right to left, so a year is checked against the nearest one kept to its right.
    for (std::size_t k = bearers.size(); k-- > 0;) {
        AxisMark& mark = shown[bearers[k]];
        const int width = TextWidth(mark.year);
        double left =
            std::min(static_cast<double>(mark.index) * pixelsPerClose - width / 2.0, end - width);
        if (left + width + kDateLabelGap > next) {
            left = next - kDateLabelGap - width;
            // Only the leftmost year may be moved, and only within the margin. A year dropped here
            // leaves next unchanged, so its room is free for the one before it.
            if (k != 0 || left < -roomLeft) {
                mark.year.clear();
                continue;
            }
        }
        mark.yearLeft = left;
        next = left;
    }
    return shown;
}

// Finds the smallest round step that covers low to high with at most 5 labels, whose first and
// last values lie at or beyond the two prices. Prices of 49.5 to 50.5 get the step 0.25 and the
// labels 49.50, 49.75, 50.00, 50.25 and 50.50. Limits that are not finite or are reversed give no
// labels.
std::vector<PriceLabel> PriceLabels(double low, double high) {
    if (!std::isfinite(low) || !std::isfinite(high) || high < low) return {};
    // Prices that are all but equal would leave no range to divide, and the logarithm of 0 is not
    // finite. A flat 50 is widened by 1 percent each way, to 49.5 and 50.5.
    if (high - low <= std::max(std::abs(high), 1.0) * 1e-9) {
        const double room = std::max(std::abs(high) * 0.01, 0.01);
        low -= room;
        high += room;
    }
    static constexpr double kMultiples[] = {1, 2, 2.5, 5};
    // Starts two powers of ten below the range, where the steps are too small, and goes up; as the
    // multiples ascend too, the first step that fits is the smallest.
    for (int power = static_cast<int>(std::floor(std::log10(high - low))) - 2;; ++power) {
        for (double multiple : kMultiples) {
            const double step = multiple * std::pow(10.0, power);
            // The small allowance keeps a quotient that rounding left a hair off a whole number
            // from adding a needless step at either end.
            const double first = std::floor(low / step + 1e-9);
            const double last = std::ceil(high / step - 1e-9);
            if (last - first + 1 > 5) continue;
            // As many decimals as the step needs: 0.25 is 2.5 at power -1 and gets 2, while 25 is
            // 2.5 at power 1 and gets 0.
            const int decimals = std::max(0, -power + (multiple == 2.5 ? 1 : 0));
            std::vector<PriceLabel> labels;
            for (double k = first; k <= last; ++k) {
                const double value = k * step + 0.0;  // no negative zero
                labels.push_back({value, FormatPrice(value, decimals)});
            }
            return labels;
        }
    }
}

int TextWidth(const std::string& text) {
    int width = 0;
    for (char c : text) {
        if (const FontGlyph* glyph = GlyphOf(c)) width += glyph->advance;
    }
    return width;
}

// Builds the picture in layers, later ones over earlier: date grid, price grid with its labels,
// fill and price line, axes, then date labels. The price labels are worked out first, as their
// width sets the plot's left edge. Without closes the bare axes are still drawn.
std::vector<std::uint8_t> DrawChartGif(const std::vector<DatedClose>& closes, int period) {
    std::vector<double> prices;
    prices.reserve(closes.size());
    for (const DatedClose& close : closes) prices.push_back(close.close);
    std::vector<PriceLabel> labels;
    if (!prices.empty()) {
        const auto range = std::minmax_element(prices.begin(), prices.end());
        labels = PriceLabels(*range.first, *range.second);
    }
    int labelsWidth = 0;
    for (const PriceLabel& label : labels)
        labelsWidth = std::max(labelsWidth, TextWidth(label.text));

    // Labels end 7 pixels left of the axis, clear of its 4-pixel ticks, so the widest one starts
    // at pixel 5 when its width sets the margin.
    const int left = std::max(labelsWidth + 12, 30), right = kChartWidth - kDateLabelRightRoom;
    // Below the plot, a row of date labels and a row of years.
    const int top = kFontCapHeight / 2 + 4, bottom = kChartHeight - 2 * kFontHeight - 12;
    const int labelRow = bottom + 7, yearRow = labelRow + kFontHeight + 1;
    Canvas canvas;
    // Closes are spaced by their place in the list, not by date, so weekends leave no gaps.
    auto xOf = [&](std::size_t i) {
        return prices.size() < 2
                   ? right
                   : left + static_cast<int>(i * (right - left) / (prices.size() - 1));
    };
    const double pixelsPerClose =
        prices.size() < 2 ? right - left : double(right - left) / double(prices.size() - 1);
    // Every week or month has its grid line and tick; the labels go where ShownMarks has room.
    for (const AxisMark& mark : AxisMarks(closes, period)) {
        canvas.VLine(xOf(mark.index), top, bottom, kGrid);
        canvas.VLine(xOf(mark.index), bottom + 1, bottom + 4, kAxis);
    }

    if (labels.size() >= 2) {
        // The scale runs from the lowest to the highest label, not price, so the line stays
        // between the outer grid lines.
        const double low = labels.front().value;
        const double span = labels.back().value - low;
        auto yOf = [&](double price) {
            return bottom - static_cast<int>(std::lround((price - low) / span * (bottom - top)));
        };
        for (const PriceLabel& label : labels) {
            const int y = yOf(label.value);
            canvas.HLine(left, right, y, kGrid);
            canvas.HLine(left - 4, left - 1, y, kAxis);
            canvas.Text(left - 7 - TextWidth(label.text), y - kFontCapHeight / 2, label.text);
        }
        GifByteType line = period == 1 ? kMonth : period == 2 ? kQuarter : kYear;
        for (std::size_t i = 0; i < prices.size(); ++i) {
            int x0 = xOf(i), y0 = yOf(prices[i]);
            // The last price has no successor and becomes a segment one column wide; the tests for
            // x1 == x0 below keep it from dividing by zero.
            int x1 = i + 1 < prices.size() ? xOf(i + 1) : x0;
            int y1 = i + 1 < prices.size() ? yOf(prices[i + 1]) : y0;
            for (int x = x0; x <= x1; ++x) {
                int y = x1 == x0 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
                // The price line is two pixels thick, at y and y + 1, so the fill begins at y + 2.
                canvas.VLine(x, y + 2, bottom - 1, kFill);
            }
            for (int x = x0; x <= x1; ++x) {
                int ya = x1 == x0 ? y0 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
                // Each column reaches down or up to the height of the next, so a steep line has no
                // breaks: from 10 to 40 over 3 columns it covers 10 to 20, 20 to 30, then 30 to
                // 40.
                int yb = x1 == x0 ? y1 : y0 + (y1 - y0) * (x + 1 - x0) / (x1 - x0);
                canvas.VLine(x, ya, x == x1 ? ya : yb, line);
                canvas.VLine(x, ya + 1, (x == x1 ? ya : yb) + 1, line);
            }
        }
    }
    // Drawn after the fill and the price line, which would otherwise cover parts of the axes.
    canvas.HLine(left, right, bottom, kAxis);
    canvas.VLine(left, top, bottom, kAxis);

    // Date labels and years where ShownMarks puts them, kept on the picture.
    auto write = [&](double at, int y, const std::string& text) {
        const int width = TextWidth(text);
        const int x = left + static_cast<int>(std::lround(at));
        // Rounding may put a text a pixel outside. The clamp needs a text no wider than the
        // picture, or its limits would be reversed.
        canvas.Text(std::clamp(x, 0, kChartWidth - width), y, text);
    };
    // Passing left as the room lets labels use the whole margin, as the picture's edge is that
    // many pixels before the plot.
    for (const AxisMark& mark : ShownMarks(closes, period, pixelsPerClose, left)) {
        write(mark.labelLeft, labelRow, mark.label);
        if (!mark.year.empty()) write(mark.yearLeft, yearRow, mark.year);
    }
    return Encode(canvas);
}

}  // namespace quotelark::quoteserver
