#pragma once
#include <cstdint>
#include <vector>

namespace quotelark::quoteserver {

inline constexpr int kChartWidth = 440;
inline constexpr int kChartHeight = 300;

// A line chart of the prices (oldest first) as a GIF89a image of kChartWidth x kChartHeight,
// with a grid, the lowest and highest price written at the left, and the line in the period's
// colour (1 month, 2 quarter, 3 year). Empty when the image cannot be encoded.
std::vector<std::uint8_t> DrawChartGif(const std::vector<double>& prices, int period);

}  // namespace quotelark::quoteserver
