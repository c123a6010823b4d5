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
// The month chart marks the first close of each week ("3 MAR"), the quarter and year charts the
// first close of each month ("MAR"; in the year chart January shows the year, "2026"). The close
// at index 0 is marked only when it starts its week or month.
std::vector<AxisMark> AxisMarks(const std::vector<DatedClose>& closes, int period);

// A line chart of the closes (oldest first) as a GIF89a image of kChartWidth x kChartHeight,
// with a grid, the lowest and highest price written at the left, the date marks along the time
// axis, and the line in the period's colour. Empty when the image cannot be encoded.
std::vector<std::uint8_t> DrawChartGif(const std::vector<DatedClose>& closes, int period);

}  // namespace quotelark::quoteserver
