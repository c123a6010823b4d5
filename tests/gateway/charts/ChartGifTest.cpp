// SPDX-License-Identifier: GPL-3.0-or-later
// The charts' periods and the marks along their time axis.
#include <gtest/gtest.h>

#include <chrono>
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
    EXPECT_EQ(AxisMarks(weeks, 1),
              (std::vector<AxisMark>{{0, "30 NOV", "2026"}, {5, "7 DEC", ""}}));
    // The quarter chart starts inside November: its first close stands for it.
    EXPECT_EQ(AxisMarks(weeks, 2), (std::vector<AxisMark>{{0, "NOV", "2026"}, {1, "DEC", ""}}));
    // The year with the first mark and again where it changes (2026-12-25, 2027-01-01, 2027-02-02).
    EXPECT_EQ(AxisMarks({{20812, 1}, {20819, 1}, {20851, 1}}, 3),
              (std::vector<AxisMark>{{0, "DEC", "2026"}, {1, "JAN", "2027"}, {2, "FEB", ""}}));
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

// The years of the second row, each with the label above it: "M 2026".
std::vector<std::string> Years(const std::vector<AxisMark>& marks) {
    std::vector<std::string> years;
    for (const AxisMark& mark : marks) {
        if (!mark.year.empty()) years.push_back(mark.label + " " + mark.year);
    }
    return years;
}

// Each row's texts in order, no two closer than the gap, all within the room at either end.
void ExpectRoom(const std::vector<AxisMark>& marks, std::size_t closes, double pixelsPerClose,
                double roomLeft) {
    const double end = static_cast<double>(closes - 1) * pixelsPerClose + kDateLabelRightRoom;
    for (bool years : {false, true}) {
        double previousEnd = -roomLeft - kDateLabelGap;
        for (const AxisMark& mark : marks) {
            const std::string& text = years ? mark.year : mark.label;
            if (text.empty()) continue;
            const double left = years ? mark.yearLeft : mark.labelLeft;
            EXPECT_GE(left + 1e-9, previousEnd + kDateLabelGap)
                << text << " crowds the text before it";
            previousEnd = left + TextWidth(text);
            EXPECT_LE(previousEnd, end + 1e-9) << text << " beyond the right";
        }
    }
}

TEST(LiveChartTest, DateLabelsAsTheWidthAllows) {
    const std::vector<DatedClose> year = Weekdays(20440, 20819);     // 2025-12-18 to 2027-01-01
    const std::vector<DatedClose> quarter = Weekdays(20728, 20819);  // 2026-10-02 on
    const std::vector<DatedClose> month = Weekdays(20789, 20819);    // 2026-12-02 on
    const std::vector<DatedClose> newYear = Weekdays(20800, 20830);  // 2026-12-13 to 2027-01-12
    // The picture's year chart, 2026-03-16 to 2027-03-15: inside March at both ends.
    const std::vector<DatedClose> marchToMarch = ClosesForPeriod(Weekdays(20400, 20892), 3);
    const struct {
        const std::vector<DatedClose>& closes;
        int period;
        double pixelsPerClose;
        std::vector<std::string> labels;
        std::vector<std::string> years;
    } cases[] = {
        // The picture's plot: a year of closes 1.4 pixels apart names every month by its initial;
        // the few days of December move left of the plot. 2025 has no room beside 2026.
        {year,
         3,
         1.4,
         {"D", "J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D", "J"},
         {"J 2026", "J 2027"}},
        {marchToMarch,
         3,
         1.4,
         {"M", "A", "M", "J", "J", "A", "S", "O", "N", "D", "J", "F", "M"},
         {"M 2026", "J 2027"}},
        // Wider, every month by name; December's few days have no room for theirs.
        {year,
         3,
         4.0,
         {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC",
          "JAN"},
         {"JAN 2026", "JAN 2027"}},
        // Narrower, every third month by name, counted from January.
        {year, 3, 1.0, {"JAN", "APR", "JUL", "OCT", "JAN"}, {"JAN 2026", "JAN 2027"}},
        // Squeezed, only the Januaries.
        {year, 3, 0.3, {"JAN", "JAN"}, {"JAN 2026", "JAN 2027"}},
        // A quarter: every month by name, the new year written.
        {quarter, 2, 5.6, {"OCT", "NOV", "DEC", "JAN"}, {"OCT 2026", "JAN 2027"}},
        // A month: every other week in the picture, every week given twice the room.
        {month, 1, 17.0, {"7 DEC", "21 DEC"}, {"7 DEC 2026"}},
        {month, 1, 34.0, {"7 DEC", "14 DEC", "21 DEC", "28 DEC"}, {"7 DEC 2026"}},
        {newYear, 1, 17.0, {"14 DEC", "28 DEC", "11 JAN"}, {"14 DEC 2026", "11 JAN 2027"}},
    };
    for (const auto& c : cases) {
        const std::vector<AxisMark> shown = ShownMarks(c.closes, c.period, c.pixelsPerClose);
        EXPECT_EQ(Labels(shown), c.labels) << "period " << c.period << " at " << c.pixelsPerClose;
        EXPECT_EQ(Years(shown), c.years) << "period " << c.period << " at " << c.pixelsPerClose;
        ExpectRoom(shown, c.closes.size(), c.pixelsPerClose, 30);
    }
    EXPECT_TRUE(ShownMarks({}, 3, 1.4).empty());
}

unsigned MonthOf(std::int32_t day) {
    using namespace std::chrono;
    return static_cast<unsigned>(year_month_day{sys_days{days{day}}}.month());
}

// Every day's year chart at the picture's size, with the least room left of the plot, names
// every month it spans (but a first month of less than a week), the year it starts in (unless it
// starts within nine weeks of a new year, too close to the next for both) and the next year.
TEST(LiveChartTest, EveryYearChartNamesItsMonthsAndYears) {
    const std::vector<DatedClose> closes = Weekdays(20000, 21200);  // 2024-10-04 to 2028-01-14
    for (std::size_t last = 300; last < closes.size(); ++last) {
        const std::vector<DatedClose> shown =
            ClosesForPeriod(std::vector<DatedClose>(closes.begin(), closes.begin() + last + 1), 3);
        const double pixelsPerClose =
            (kChartWidth - 30 - kDateLabelRightRoom) / static_cast<double>(shown.size() - 1);
        const std::vector<AxisMark> marks = ShownMarks(shown, 3, pixelsPerClose, 30);
        ExpectRoom(marks, shown.size(), pixelsPerClose, 30);
        const std::vector<AxisMark> all = AxisMarks(shown, 3);
        const std::string day = "year to day " + std::to_string(shown.back().day);
        ASSERT_GE(marks.size(), 12u) << day;
        if (marks.size() != all.size()) {
            EXPECT_EQ(marks.size() + 1, all.size()) << day;
            EXPECT_LT(all[1].index, 5u) << day;
        }
        const unsigned startMonth = MonthOf(shown.front().day);
        const bool oneYear = startMonth == 1 && all.size() == 12;
        // Days from the start to the next 1 January.
        std::int32_t toJanuary = 1;
        while (MonthOf(shown.front().day + toJanuary) != 1 ||
               MonthOf(shown.front().day + toJanuary - 1) != 12)
            ++toJanuary;
        if (oneYear) {
            EXPECT_EQ(Years(marks).size(), 1u) << day;
        } else if (toJanuary > 63) {
            EXPECT_EQ(Years(marks).size(), 2u) << day;
        }
        for (const AxisMark& mark : marks) {
            if (mark.label == "J" && MonthOf(shown[mark.index].day) == 1)
                EXPECT_FALSE(mark.year.empty()) << day;
        }
    }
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
