// The charts' periods and the marks along their time axis.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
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

// Weekday closes from one day to another (days since 1970-01-01), both included.
std::vector<DatedClose> Weekdays(std::int32_t from, std::int32_t to) {
    std::vector<DatedClose> closes;
    for (std::int32_t day = from; day <= to; ++day) {
        if ((day + 3) % 7 < 5) closes.push_back({day, 1.0});
    }
    return closes;
}

std::vector<std::string> Labels(const std::vector<AxisMark>& marks) {
    std::vector<std::string> labels;
    for (const AxisMark& mark : marks) labels.push_back(mark.label);
    return labels;
}

TEST(LiveChartTest, DateLabelsAsTheWidthAllows) {
    const std::vector<DatedClose> year = Weekdays(20440, 20819);     // 2025-12-18 to 2027-01-01
    const std::vector<DatedClose> quarter = Weekdays(20728, 20819);  // 2026-10-02 on
    const std::vector<DatedClose> month = Weekdays(20789, 20819);    // 2026-12-02 on
    const struct {
        const std::vector<DatedClose>& closes;
        int period;
        double pixelsPerClose;
        std::vector<std::string> labels;
    } cases[] = {
        // The picture's plot: a year of closes 1.4 pixels apart has room for every third month,
        {year, 3, 1.4, {"2026", "APR", "JUL", "OCT", "2027"}},
        // twice as wide every other month, wider still every month; the year stays.
        {year, 3, 2.8, {"2026", "MAR", "MAY", "JUL", "SEP", "NOV", "2027"}},
        {year,
         3,
         4.0,
         {"2026", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC",
          "2027"}},
        // Squeezed, only the years.
        {year, 3, 0.2, {"2026", "2027"}},
        // A quarter: every month, the new year written.
        {quarter, 2, 5.6, {"NOV", "DEC", "2027"}},
        // A month: every other week in the picture, every week given twice the room.
        {month, 1, 17.0, {"7 DEC", "21 DEC"}},
        {month, 1, 34.0, {"7 DEC", "14 DEC", "21 DEC", "28 DEC"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Labels(ShownMarks(c.closes, c.period, c.pixelsPerClose)), c.labels)
            << "period " << c.period << " at " << c.pixelsPerClose;
    }
    EXPECT_TRUE(ShownMarks({}, 3, 1.4).empty());
}

TEST(LiveChartTest, RoundPricesOnThePriceAxis) {
    const struct {
        double low, high;
        std::vector<std::string> labels;
    } cases[] = {
        {131.84, 172.09, {"120", "140", "160", "180"}},
        {160.8, 172.2, {"160", "165", "170", "175"}},
        {168.0, 172.1, {"168", "170", "172", "174"}},
        {2.1, 2.9, {"2.00", "2.25", "2.50", "2.75", "3.00"}},
        {2.3, 2.6, {"2.3", "2.4", "2.5", "2.6"}},
        {0.0123, 0.0271, {"0.010", "0.015", "0.020", "0.025", "0.030"}},
        {980, 1320, {"800", "1000", "1200", "1400"}},
        {22, 58, {"20", "30", "40", "50", "60"}},
        {152.4, 152.4, {"150", "151", "152", "153", "154"}},  // flat: room around it
        {0, 0, {"-0.010", "-0.005", "0.000", "0.005", "0.010"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts;
        for (const PriceLabel& label : PriceLabels(c.low, c.high)) texts.push_back(label.text);
        EXPECT_EQ(texts, c.labels) << c.low << " to " << c.high;
    }
    EXPECT_TRUE(PriceLabels(5, 4).empty());
    EXPECT_TRUE(PriceLabels(NAN, 4).empty());
}

TEST(LiveChartTest, PriceAxisAlwaysThreeToFiveRoundStepsAroundTheRange) {
    for (double low = 0.01; low < 1e6; low *= 1.37) {
        for (double spread : {0.001, 0.013, 0.1, 0.37, 1.0, 2.9}) {
            const double high = low * (1 + spread);
            const std::vector<PriceLabel> labels = PriceLabels(low, high);
            ASSERT_GE(labels.size(), 3u) << low << " to " << high;
            ASSERT_LE(labels.size(), 5u) << low << " to " << high;
            EXPECT_LE(labels.front().value, low * (1 + 1e-9));
            EXPECT_GE(labels.back().value, high * (1 - 1e-9));
            const double step = labels[1].value - labels[0].value;
            const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
            const double multiple = step / power;
            EXPECT_TRUE(std::abs(multiple - 1) < 1e-6 || std::abs(multiple - 2) < 1e-6 ||
                        std::abs(multiple - 2.5) < 1e-6 || std::abs(multiple - 5) < 1e-6)
                << "step " << step;
        }
    }
}

}  // namespace
}  // namespace quotelark::quoteserver
