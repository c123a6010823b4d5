// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/ChartRules.h"

#include <gtest/gtest.h>

#include "Fakes.h"

namespace quotelark {
namespace {

// Checks the chart window's rules without any widget: the order of the periods, the caption and
// window name, the frames of the slide-in, and the decision to open or close the viewer.
// RunSlideIn hands each frame to a callback, so a test can collect them while a fake clock moves
// the time on. ViewerHover keeps state between calls: Appeared comes first and sets the place the
// pointer rested at, then each pointer event is answered with a ViewerStep. Wait is the answer
// that needs a follow-up, a later call of Settled, which says whether the viewer closes.
TEST(ChartRules, PeriodCyclesYearMonthQuarter) {
    EXPECT_EQ(NextChartPeriod(3), 1);
    EXPECT_EQ(NextChartPeriod(1), 2);
    EXPECT_EQ(NextChartPeriod(2), 3);
}

// The count is the period's own number out of three, and the title goes in as it stands, so an
// empty one leaves two blanks before 1/3.
TEST(ChartRules, CaptionHasOneBlankBeforeTitleAndCount) {
    EXPECT_EQ(ChartCaption("Year Price Graph", 3), " Year Price Graph 3/3");
    EXPECT_EQ(ChartCaption("", 1), "  1/3");
}

TEST(ChartRules, WindowNameSaysTheShare) {
    const std::vector<ShareEntry> list = ShareEntries({"LARK,1,2,30,GB,5", ",,,15,US,0", ""});
    EXPECT_EQ(ChartWindowName(list, 0), "LARK chart");
    EXPECT_EQ(ChartWindowName(list, 1), "Share chart");  // no code
    EXPECT_EQ(ChartWindowName(list, 2), "Share chart");  // an empty line
    EXPECT_EQ(ChartWindowName(list, 3), "Share chart");  // past the list
    EXPECT_EQ(ChartWindowName(list, -1), "Share chart");
}

TEST(ChartRules, AShareOnlyForAnIndexOfTheList) {
    const std::vector<ShareEntry> list = ShareEntries({"ABC,1,2,30,GB,5", "XYZ,,,15,US,0"});
    ASSERT_TRUE(ChartShare(list, 1).has_value());
    EXPECT_EQ(ChartShare(list, 1)->Text(), "XYZ,,,15,US,0");
    // After a reload with fewer shares the index may point past the end.
    EXPECT_FALSE(ChartShare(list, 2).has_value());
    EXPECT_FALSE(ChartShare(list, 300).has_value());
    EXPECT_FALSE(ChartShare(list, -1).has_value());
    EXPECT_FALSE(ChartShare({}, 0).has_value());
}

// Sizes are pixels times twips a pixel: a twip is 1/1440 inch, so 96 dpi gives 15 and 120 dpi
// gives 12, as in 1366 x 12 = 16392.
struct ScreenCase {
    double width;   // twips
    double height;  // twips
};

class SlideIn : public ::testing::TestWithParam<ScreenCase> {};

// The height starts at 0 and grows by 50 until it reaches 1815 or more: 36 steps give 1800, which
// is short, and the 37th gives 1850, the last frame. The window keeps its full width and its
// bottom edge stays 600 twips above the screen's, so on a screen 11520 high the top moves from
// 10920 up to 9070.
TEST_P(SlideIn, GrowsUpwardFlushRightAndStopsWithinOneStepOfTheTarget) {
    const ScreenCase screen = GetParam();
    fakes::FakeClock clock;
    clock.stepPerRead = 0.0004;  // several readings before each step is due
    std::vector<TwipsFrame> frames;
    const TwipsFrame last = RunSlideIn(clock, screen.width, screen.height, 2775, 1815, 0.001,
                                       [&](const TwipsFrame& f) { frames.push_back(f); });
    // Stops the test here if too few frames came, since front() and back() on an empty vector are
    // undefined.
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
    // A height equal to the target ends the slide, so 100 is reached exactly and no frame of 150
    // follows.
    RunSlideIn(clock, 15360, 11520, 2775, 100, 0.001, [&](const TwipsFrame&) { ++placed; });
    EXPECT_EQ(placed, 3);  // 0, 50, 100
    // Each of the two steps waited until the clock had moved more than 0.001 s.
    EXPECT_GT(clock.monotonic - 1000.0, 2 * 0.001);
}

TEST(ChartPlacement, SlidesWhereTheProgramPlacesItsWindowsAndChecksWhereAPlaceIsGiven) {
    WindowTraits x11;
    WindowTraits wayland;
    wayland.placesWindows = false;
    wayland.systemMove = true;
    wayland.pointerPlace = PointerTruth::Never;
    // Differs from the plain Wayland traits only in the pointer's place. That alone turns the
    // check on, while the slide stays InPlace because placesWindows is still false.
    WindowTraits xwayland = wayland;
    xwayland.pointerPlace = PointerTruth::LastSeen;
    EXPECT_EQ(ChartSlideKind(x11), SlideKind::BottomRight);
    EXPECT_EQ(ChartSlideKind(wayland), SlideKind::InPlace);
    EXPECT_EQ(ChartSlideKind(xwayland), SlideKind::InPlace);
    EXPECT_TRUE(HoverCheckRuns(x11));
    EXPECT_FALSE(HoverCheckRuns(wayland));
    EXPECT_TRUE(HoverCheckRuns(xwayland));
}

TEST(HoverCheck, EdgesAreStrict) {
    // Window at 1000, 600 px (15 twips a pixel); image 0, 315 / 2775 x 1470 twips:
    // left 1000, right 1185, top 621, bottom 719.
    const PixelEdges edges = HoverEdges(15000, 9000, {0, 315, 2775, 1470}, 15, 15);
    EXPECT_FLOAT_EQ(edges.left, 1000);
    EXPECT_FLOAT_EQ(edges.right, 1185);
    EXPECT_FLOAT_EQ(edges.top, 621);
    EXPECT_FLOAT_EQ(edges.bottom, 719);
    // A point is inside only strictly between the edges on both axes, here x from 1001 to 1184 and
    // y from 622 to 718, so a pointer on an edge line is already off the picture.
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

// The viewer's hover rule, as a sequence of pointer events and the step each one asks for.
struct HoverEvent {
    enum Kind {
        Enter,
        EnterSomewhere,
        Move,
        Leave,
        ViewerEnter,
        ViewerLeave,
        // The end of the delay that follows a Wait.
        Settle,
        Check,
        CheckOnViewer,  // the check, finding the place on the viewer's and off the picture's
        // The leave of the whole chart window, which can come without one for the picture.
        WindowLeave,
    };
    Kind kind;
    // Feed drops it for kinds that carry no place, such as Leave and Settle, which is why their
    // rows write {}.
    PointerPlace at{};
    bool onPicture = false;  // for Check
    ViewerStep expected = ViewerStep::Keep;
};

struct HoverCase {
    const char* name;
    // Whether the viewer can receive the pointer. If so, leaving the picture may mean going onto
    // the viewer, so the answer is Wait; if not, it is Close at once.
    bool viewerTakesPointer;
    // Empty where no place is known at appearing; the first place reported then becomes the
    // resting one.
    std::optional<PointerPlace> appearedUnder;
    std::vector<HoverEvent> events;
    PointerTruth truth = PointerTruth::Always;
};

ViewerStep Feed(ViewerHover& hover, const HoverEvent& e) {
    switch (e.kind) {
        case HoverEvent::Enter:
            return hover.PictureEntered(e.at);
        case HoverEvent::EnterSomewhere:
            return hover.PictureEntered(std::nullopt);
        case HoverEvent::Move:
            return hover.PictureMoved(e.at);
        case HoverEvent::Leave:
            return hover.PictureLeft();
        case HoverEvent::ViewerEnter:
            return hover.ViewerEntered(e.at);
        case HoverEvent::ViewerLeave:
            return hover.ViewerLeft();
        case HoverEvent::Settle:
            return hover.Settled();
        case HoverEvent::Check:
            return hover.Checked(e.at, e.onPicture);
        case HoverEvent::CheckOnViewer:
            return hover.Checked(e.at, false, true);
        case HoverEvent::WindowLeave:
            return hover.WindowLeft();
    }
    return ViewerStep::Keep;
}

// Being on the picture is not enough to open the viewer: the pointer has to have moved from the
// place it rested at when the window appeared. Leaving makes the last place the new resting one.
// In the X11 row with a window closed under the pointer, the viewer opens at p, Leave closes it,
// Enter at p keeps it shut, and only the move to q opens it again.
TEST(ViewerHover, OpensOnlyOnARealEntryAndClosesOnEveryRealExit) {
    using E = HoverEvent;
    const auto Keep = ViewerStep::Keep;
    const auto Open = ViewerStep::Open;
    // Open and Close name the state wanted, not a change: a check on the picture can answer Open
    // twice running, and one off it answers Close when nothing was opened. A caller has to accept
    // such repeats.
    const auto Close = ViewerStep::Close;
    // Wait leaves the viewer up while the pointer may be crossing between picture and viewer. If
    // it arrives on either before Settled is called, the answer there is Keep, otherwise Close.
    // With LastSeen, a check that reads the old place on the picture does not count as an arrival.
    const auto Wait = ViewerStep::Wait;
    const PointerPlace p{700, 650};
    // This is 4 pixels right of p and 2 down, beyond the tolerance tested in
    // APixelOrTwoIsNoMovement, so going between p and q counts as a move.
    const PointerPlace q{704, 652};
    const PointerPlace far{20, 20};
    const HoverCase cases[] = {
        {"X11: appearing under the resting pointer opens nothing until it moves",
         false,
         p,
         {{E::Enter, p, false, Keep},
          {E::Check, p, true, Keep},
          {E::Check, p, true, Keep},
          {E::Move, q, false, Open},
          {E::Check, q, true, Open}}},
        {"X11: the check alone opens once the pointer has moved onto the picture",
         false,
         far,
         {{E::Check, far, false, Close}, {E::Check, p, true, Open}, {E::Check, p, true, Open}}},
        {"X11: leaving the picture closes at once, and so does the check off it",
         false,
         far,
         {{E::Enter, p, false, Open},
          {E::Leave, {}, false, Close},
          {E::Enter, q, false, Open},
          {E::Check, far, false, Close}}},
        {"X11: entered again where it left, without moving (a window closed under it)",
         false,
         far,
         {{E::Check, p, true, Open},
          {E::Leave, {}, false, Close},
          {E::Enter, p, false, Keep},
          {E::Check, p, true, Keep},
          {E::Move, q, false, Open}}},
        {"Wayland: the first place known stands in for the one at appearing",
         true,
         std::nullopt,
         {{E::Enter, p, false, Keep}, {E::Move, p, false, Keep}, {E::Move, q, false, Open}}},
        {"Wayland: an entry with no place known opens nothing until the pointer moves",
         true,
         std::nullopt,
         {{E::EnterSomewhere, {}, false, Keep},
          {E::Move, p, false, Keep},
          {E::Move, q, false, Open}}},
        {"XWayland: the window appears where the system only believes the pointer to be",
         true,
         std::nullopt,
         {{E::Enter, p, false, Keep}, {E::Leave, {}, false, Wait}, {E::Settle, {}, false, Close}}},
        {"onto the viewer lying over the chart: open until the pointer has left both",
         true,
         std::nullopt,
         {{E::Enter, p, false, Keep},
          {E::Move, q, false, Open},
          {E::Leave, {}, false, Wait},
          {E::ViewerEnter, q, false, Keep},
          {E::Settle, {}, false, Keep},
          {E::ViewerLeave, {}, false, Wait},
          {E::Settle, {}, false, Close}}},
        {"back from the viewer onto the picture keeps it open",
         true,
         std::nullopt,
         {{E::Enter, p, false, Keep},
          {E::Move, q, false, Open},
          {E::ViewerEnter, q, false, Keep},
          {E::Leave, {}, false, Keep},
          {E::ViewerLeave, {}, false, Wait},
          {E::Enter, p, false, Open},
          {E::Settle, {}, false, Keep}}},
        {"a jump off the picture straight to the desktop closes it",
         true,
         std::nullopt,
         {{E::Enter, p, false, Keep},
          {E::Move, q, false, Open},
          {E::Leave, {}, false, Wait},
          {E::Settle, {}, false, Close}}},
        {"after a jump away, the system's stale entry at the last place opens nothing",
         true,
         std::nullopt,
         {{E::Enter, p, false, Keep},
          {E::Move, q, false, Open},
          {E::ViewerEnter, q, false, Keep},
          {E::Leave, {}, false, Keep},
          {E::ViewerLeave, {}, false, Wait},
          {E::Settle, {}, false, Close},
          {E::Enter, q, false, Keep},
          {E::Move, p, false, Open}}},
        {"X11: a leave of the window alone (the picture's never came) closes it",
         false,
         far,
         {{E::Check, p, true, Open}, {E::WindowLeave, {}, false, Close}}},
        // Through XWayland the check reads the place the X server last saw.
        {"XWayland: the last event was on the picture, the check's place is off it",
         true,
         std::nullopt,
         {{E::Enter, p, false, Keep},
          {E::Move, q, false, Open},
          {E::Check, q, true, Keep},
          {E::Check, far, false, Close},
          {E::Check, far, false, Close}},
         PointerTruth::LastSeen},
        {"XWayland: a place kept on the picture is no news, a changed one is",
         true,
         std::nullopt,
         {{E::Check, p, true, Keep},
          {E::Check, p, true, Keep},
          {E::Check, q, true, Open},
          {E::Check, q, true, Keep},
          {E::Leave, {}, false, Wait},
          {E::Check, q, true, Keep},
          {E::Settle, {}, false, Close},
          {E::Check, q, true, Keep},
          {E::Check, p, true, Open}},
         PointerTruth::LastSeen},
        // The X server's idea of the pointer jumps onto the picture as the window comes up
        // under the resting pointer: no move, so no viewer until the pointer really moves.
        {"XWayland: the window comes up under a pointer the X server believed off the picture",
         true,
         std::nullopt,
         {{E::Check, far, false, Close},
          {E::Check, p, true, Keep},
          {E::Enter, p, false, Keep},
          {E::Check, p, true, Keep},
          {E::Move, q, false, Open}},
         PointerTruth::LastSeen},
        {"XWayland: the place on the viewer lying over the chart keeps it open",
         true,
         std::nullopt,
         {{E::Enter, p, false, Keep},
          {E::Move, q, false, Open},
          {E::Leave, {}, false, Wait},
          {E::CheckOnViewer, far, false, Keep},
          {E::Settle, {}, false, Keep},
          {E::Check, {30, 30}, false, Close}},
         PointerTruth::LastSeen},
        {"XWayland: no leave of the picture, but one of the window, while on the picture",
         true,
         std::nullopt,
         {{E::Enter, p, false, Keep},
          {E::Move, q, false, Open},
          {E::WindowLeave, {}, false, Wait},
          {E::Check, q, true, Keep},
          {E::Settle, {}, false, Close}},
         PointerTruth::LastSeen},
        {"XWayland: the viewer's leave while the picture's flag is still set, then the picture's",
         true,
         std::nullopt,
         {{E::Enter, p, false, Keep},
          {E::Move, q, false, Open},
          {E::ViewerEnter, q, false, Keep},
          {E::ViewerLeave, {}, false, Keep},
          {E::Leave, {}, false, Wait},
          {E::Settle, {}, false, Close}},
         PointerTruth::LastSeen},
    };
    for (const HoverCase& c : cases) {
        // With LastSeen a place read on the picture may be out of date. In the rows above, a check
        // that reads the same place again answers Keep, and so does the jump onto the picture as
        // the window comes up; a change from one place on it to another answers Open. A place off
        // both picture and viewer still closes.
        ViewerHover hover(c.viewerTakesPointer, c.truth);
        hover.Appeared(c.appearedUnder);
        // The events of a row share one hover object, so their order matters and one wrong step
        // can upset the later ones.
        for (std::size_t i = 0; i < c.events.size(); ++i)
            EXPECT_EQ(Feed(hover, c.events[i]), c.events[i].expected) << c.name << ", event " << i;
    }
}

TEST(ViewerHover, APixelOrTwoIsNoMovement) {
    ViewerHover hover(true);
    hover.Appeared(std::nullopt);
    EXPECT_EQ(hover.PictureEntered(PointerPlace{100, 100}), ViewerStep::Keep);
    // The same resting place, reported by another event and rounded the other way.
    EXPECT_EQ(hover.PictureMoved({99, 101}), ViewerStep::Keep);
    // Distance is measured from the first place, 100,100, and not from the last report: 102,98 is
    // 3 away from 99,101 on both axes but only 2 from the first, so it is no move. At 103 the
    // horizontal distance is 3, which is enough alone.
    EXPECT_EQ(hover.PictureMoved({102, 98}), ViewerStep::Keep);
    EXPECT_EQ(hover.PictureMoved({103, 100}), ViewerStep::Open);
}

TEST(ViewerHover, AppearingAgainForgetsTheMovement) {
    ViewerHover hover;
    hover.Appeared(PointerPlace{1, 1});
    EXPECT_EQ(hover.Checked({5, 5}, true), ViewerStep::Open);
    // A new appearance resets the resting place: 5,5 counted as moved from 1,1, but now it is
    // where the pointer rests, so the same check answers Keep.
    hover.Appeared(PointerPlace{5, 5});
    EXPECT_EQ(hover.Checked({5, 5}, true), ViewerStep::Keep);
}

TEST(ViewerHover, AViewerClosedElsewhereNoLongerHoldsThePointer) {
    ViewerHover hover(true);
    hover.Appeared(std::nullopt);
    hover.PictureEntered(PointerPlace{1, 1});
    EXPECT_EQ(hover.PictureMoved({9, 9}), ViewerStep::Open);
    hover.ViewerEntered(PointerPlace{9, 9});
    hover.ViewerClosed();  // the next period was asked for
    // Without ViewerClosed the viewer would still count as holding the pointer, and PictureLeft
    // would answer Keep, as in the table where Leave follows ViewerEnter.
    EXPECT_EQ(hover.PictureLeft(), ViewerStep::Wait);
    EXPECT_EQ(hover.Settled(), ViewerStep::Close);
}

}  // namespace
}  // namespace quotelark
