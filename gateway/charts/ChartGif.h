// SPDX-License-Identifier: GPL-3.0-or-later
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

// A date mark on the time axis: the close it stands at, its text and the year written under it
// on the second row of labels ("" for none). In the marks ShownMarks gives, `labelLeft` and
// `yearLeft` are where each text starts, in pixels right of the plot's left edge (negative: left
// of the plot, under the price labels).
struct AxisMark {
    std::size_t index = 0;
    std::string label;
    std::string year;
    double labelLeft = 0;
    double yearLeft = 0;
    bool operator==(const AxisMark&) const = default;
};
// Every place a date mark can go. The month chart marks the first close of each week ("3 MAR");
// the close at index 0 only when it starts its week. The quarter and year charts mark the first
// close of each month ("MAR") and the first close of all, for the month the chart starts in. The
// first mark and each mark in a new year carry the year ("2026").
std::vector<AxisMark> AxisMarks(const std::vector<DatedClose>& closes, int period);

// Pixels at least between two date labels in a row: more than the font's word space, so two
// labels never read as one.
inline constexpr int kDateLabelGap = 8;
// Pixels right of the plot's last close where a date label may still end.
inline constexpr int kDateLabelRightRoom = 14;

// The date labels a chart whose closes stand `pixelsPerClose` apart writes, with `roomLeft`
// pixels left of the plot a label may move into, no two in a row closer than kDateLabelGap:
// - the quarter and year charts name every month ("MAR") where there is room, else every month by
//   its initial ("M"), else every 2nd, 3rd, 4th, 6th or 12th month by name, counted from January;
//   the month chart every week, else every 2nd, 3rd, ... week counted from the first;
// - labels are centred under their marks; the first and last move in to keep within `roomLeft`
//   and kDateLabelRightRoom, and the label of a month the chart starts inside moves left as far as
//   `roomLeft` allows to keep the gap, and is left out when even that is too little;
// - the second row has the year under the first label of each year, so the year the chart
//   starts in and each change of year are written; the first year is left out only when the
//   next is too close for both.
// Where even every 12th month is too close, every 12th is written all the same.
std::vector<AxisMark> ShownMarks(const std::vector<DatedClose>& closes, int period,
                                 double pixelsPerClose, double roomLeft = 30);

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
// with the round prices at the left and their grid lines, the date marks along the time axis with
// their labels and the years on a row below, and the line in the period's colour. Empty when the
// image cannot be encoded.
std::vector<std::uint8_t> DrawChartGif(const std::vector<DatedClose>& closes, int period);

}  // namespace quotelark::quoteserver
