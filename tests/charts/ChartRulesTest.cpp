#include "charts/ChartRules.h"

#include <gtest/gtest.h>

#include "Fakes.h"

namespace quotelark {
namespace {

TEST(ChartRules, PeriodCyclesYearMonthQuarter) {
    EXPECT_EQ(NextChartPeriod(3), 1);
    EXPECT_EQ(NextChartPeriod(1), 2);
    EXPECT_EQ(NextChartPeriod(2), 3);
}

TEST(ChartRules, CaptionHasOneBlankBeforeTitleAndCount) {
    EXPECT_EQ(ChartCaption("Year Price Graph", 3), " Year Price Graph 3/3");
    EXPECT_EQ(ChartCaption("", 1), "  1/3");
}

TEST(ChartRules, ShareFieldsOnlyForAnIndexOfTheList) {
    const std::vector<std::string> list = {"ABC,1,2,30,GB,5", "XYZ,,,15,US,0"};
    EXPECT_EQ(ChartShareFields(list, 1),
              (std::vector<std::string>{"XYZ", "", "", "15", "US", "0"}));
    // After a reload with fewer shares the index may point past the end.
    EXPECT_TRUE(ChartShareFields(list, 2).empty());
    EXPECT_TRUE(ChartShareFields(list, 300).empty());
    EXPECT_TRUE(ChartShareFields(list, -1).empty());
    EXPECT_TRUE(ChartShareFields({}, 0).empty());
}

struct ScreenCase {
    double width;   // twips
    double height;  // twips
};

class SlideIn : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(SlideIn, GrowsUpwardFlushRightAndStopsWithinOneStepOfTheTarget) {
    const ScreenCase screen = GetParam();
    fakes::FakeClock clock;
    clock.stepPerRead = 0.0004;  // several readings before each step is due
    std::vector<TwipsFrame> frames;
    const TwipsFrame last = RunSlideIn(clock, screen.width, screen.height, 2775, 1815, 0.001,
                                       [&](const TwipsFrame& f) { frames.push_back(f); });
    ASSERT_GT(frames.size(), 2u);
    EXPECT_EQ(frames.front().height, 0);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const TwipsFrame& f = frames[i];
        EXPECT_DOUBLE_EQ(f.left + f.width, screen.width) << i;
        EXPECT_DOUBLE_EQ(f.top + f.height, screen.height - 600) << i;
        EXPECT_EQ(f.width, 2775) << i;
        if (i > 0) {
            EXPECT_EQ(f.height - frames[i - 1].height, 50) << i;
        }
    }
    EXPECT_GE(last.height, 1815);
    EXPECT_LT(last.height, 1815 + 50);
    EXPECT_EQ(last.height, frames.back().height);
}

INSTANTIATE_TEST_SUITE_P(Screens, SlideIn,
                         ::testing::Values(ScreenCase{15360, 11520},  // 1024 x 768 at 96 dpi
                                           ScreenCase{28800, 16200},  // 1920 x 1080
                                           ScreenCase{16392, 9216},   // 1366 x 768 at 120 dpi
                                           ScreenCase{2775, 2400}));  // barely fits

TEST(SlideIn, WaitsForTheClockBetweenSteps) {
    fakes::FakeClock clock;
    clock.stepPerRead = 0.0004;
    int placed = 0;
    RunSlideIn(clock, 15360, 11520, 2775, 100, 0.001, [&](const TwipsFrame&) { ++placed; });
    EXPECT_EQ(placed, 3);  // 0, 50, 100
    // Each of the two steps waited until the clock had moved more than 0.001 s.
    EXPECT_GT(clock.monotonic - 1000.0, 2 * 0.001);
}

TEST(ChartPlacement, SlidesAndReadsThePointerOnlyWhereTheProgramPlacesItsWindows) {
    WindowTraits x11;
    WindowTraits wayland;
    wayland.placesWindows = false;
    wayland.systemMove = true;
    EXPECT_EQ(ChartSlideKind(x11), SlideKind::BottomRight);
    EXPECT_EQ(ChartSlideKind(wayland), SlideKind::GrowInPlace);
    EXPECT_TRUE(HoverCheckRuns(x11));
    EXPECT_FALSE(HoverCheckRuns(wayland));
}

TEST(HoverCheck, EdgesAreStrict) {
    // Window at 1000, 600 px (15 twips a pixel); image 0, 315 / 2775 x 1470 twips:
    // left 1000, right 1185, top 621, bottom 719.
    const PixelEdges edges = HoverEdges(15000, 9000, {0, 315, 2775, 1470}, 15, 15);
    EXPECT_FLOAT_EQ(edges.left, 1000);
    EXPECT_FLOAT_EQ(edges.right, 1185);
    EXPECT_FLOAT_EQ(edges.top, 621);
    EXPECT_FLOAT_EQ(edges.bottom, 719);
    const struct {
        std::int16_t x, y;
        bool inside;
    } cases[] = {
        {1000, 650, false}, {1001, 650, true}, {1185, 650, false}, {1184, 650, true},
        {1100, 621, false}, {1100, 622, true}, {1100, 719, false}, {1100, 718, true},
        {1000, 621, false}, {0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointerOverChart(edges, c.x, c.y), c.inside) << c.x << "," << c.y;
}

}  // namespace
}  // namespace quotelark
