#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "QuoteSource.h"

namespace quotelark::quoteserver {

inline constexpr int kChartWidth = 440;
inline constexpr int kChartHeight = 300;

// The closes a chart period shows (1 month, 2 quarter, 3 year): those dated after the same day
// one, three or twelve calendar months before the newest close. Oldest first.
std::vector<DatedClose> ClosesForPeriod(const std::vector<DatedClose>& closes, int period);

// A date mark on the time axis: the close it stands at and its text.
struct AxisMark {
    std::size_t index = 0;
    std::string label;
    bool operator==(const AxisMark&) const = default;
};
// Every place a date mark can go. The month chart marks the first close of each week ("3 MAR"),
// the quarter and year charts the first close of each month ("MAR"), where January shows the year
// instead ("2026"). The close at index 0 is marked only when it starts its week or month.
std::vector<AxisMark> AxisMarks(const std::vector<DatedClose>& closes, int period);

// The marks a chart whose closes stand `pixelsPerClose` apart writes: every mark, or every 2nd,
// 3rd, 4th, 6th or 12th, the fewest left out that still give each label the room of the widest
// label and a gap between any two of them. The quarter and year charts keep the months counted
// from January (so January's year is always written), the month chart every so many weeks from
// the first.
std::vector<AxisMark> ShownMarks(const std::vector<DatedClose>& closes, int period,
                                 double pixelsPerClose);

// A price on the price axis and its text.
struct PriceLabel {
    double value = 0;
    std::string text;
    bool operator==(const PriceLabel&) const = default;
};
// Three to five round prices, 1, 2, 2.5 or 5 times a power of ten apart, the first at or below
// `low`, the last at or above `high`: the price axis runs from the first to the last. Each text
// has as many decimals as the step needs ("152.5", "1250", "0.02"). A flat range gets room
// around its price.
std::vector<PriceLabel> PriceLabels(double low, double high);

// The width in pixels of a text in the charts' font.
int TextWidth(const std::string& text);

// A line chart of the closes (oldest first) as a GIF89a image of kChartWidth x kChartHeight,
// with the round prices at the left and their grid lines, the date marks along the time axis,
// and the line in the period's colour. Empty when the image cannot be encoded.
std::vector<std::uint8_t> DrawChartGif(const std::vector<DatedClose>& closes, int period);

}  // namespace quotelark::quoteserver
