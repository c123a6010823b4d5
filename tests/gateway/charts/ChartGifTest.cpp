// The charts' periods and the marks along their time axis.
#include <gtest/gtest.h>

#include <vector>

#include "ChartGif.h"

namespace quotelark::quoteserver {
namespace {

TEST(LiveChartTest, PeriodsTakeTheirMonthsOfCloses) {
    std::vector<DatedClose> closes;
    for (int day = 20437; day <= 20802; ++day) closes.push_back({day, 1.0});  // 2025-12-15 on
    // The newest close is 2026-12-15: a month back is 2026-11-15, a quarter 2026-09-15.
    EXPECT_EQ(ClosesForPeriod(closes, 1).front().day, 20773);  // 2026-11-16
    EXPECT_EQ(ClosesForPeriod(closes, 2).front().day, 20712);  // 2026-09-16
    EXPECT_EQ(ClosesForPeriod(closes, 3).front().day, 20438);  // 2025-12-16
    EXPECT_EQ(ClosesForPeriod(closes, 1).back().day, 20802);
    EXPECT_TRUE(ClosesForPeriod({}, 3).empty());
    // 31 March less a month is the last day of February.
    EXPECT_EQ(ClosesForPeriod({{20512, 1}, {20513, 1}, {20543, 1}}, 1),  // 02-28, 03-01, 03-31
              (std::vector<DatedClose>{{20513, 1}, {20543, 1}}));
}

TEST(LiveChartTest, DateMarksAlongTheTimeAxis) {
    // Mon 2026-11-30 to Fri 2026-12-11, weekdays only.
    const std::vector<DatedClose> weeks = {{20787, 1}, {20788, 1}, {20789, 1}, {20790, 1},
                                           {20791, 1}, {20794, 1}, {20795, 1}, {20796, 1},
                                           {20797, 1}, {20798, 1}};
    EXPECT_EQ(AxisMarks(weeks, 1), (std::vector<AxisMark>{{0, "30 NOV"}, {5, "7 DEC"}}));
    EXPECT_EQ(AxisMarks(weeks, 2), (std::vector<AxisMark>{{1, "DEC"}}));
    // Across a new year the year chart writes the year (2026-12-25, 2027-01-01, 2027-02-02).
    EXPECT_EQ(AxisMarks({{20812, 1}, {20819, 1}, {20851, 1}}, 3),
              (std::vector<AxisMark>{{1, "2027"}, {2, "FEB"}}));
}

}  // namespace
}  // namespace quotelark::quoteserver
