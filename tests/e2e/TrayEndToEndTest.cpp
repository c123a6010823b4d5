// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icons, their pop-up menu and Exit end to end: the real program under the private
// desktop. The quote server is not started, so every update fails fast and the load ends soon.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>

#include "DesktopSession.h"

namespace quotelark::e2e {
namespace {

// The process running the program file at this path; 0 when none does.
pid_t ProcessRunning(const QString& program) {
    const QString wanted = QFileInfo(program).canonicalFilePath();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number && QFileInfo("/proc/" + entry + "/exe").symLinkTarget() == wanted) return pid;
    }
    return 0;
}

class TrayEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
        ProgramOptions options;
        options.shareList = "AAA,0,0,0,AU,1\r\nBBB,0,0,0,AU,2\r\nCCC,0,0,0,AU,3\r\n";
        ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();
        // Loaded: three icons, and the last one's update has changed its tip.
        ASSERT_TRUE(session.WaitFor([&] {
            return session.ItemCount() == 3 && !session.Tip(2).isEmpty() &&
                   session.Tip(2) != "Waiting for Connection";
        })) << session.ProgramOutput().toStdString();
        session.Pump(500ms);
    }

    bool MenuOpens(int icon) {
        const qsizetype before = session.VisibleWindows().size();
        return session.ContextMenu(icon, 20, 20) &&
               session.WaitFor([&] { return session.VisibleWindows().size() > before; }, 10s);
    }

    // The windows visible now that were not in the list.
    QStringList NewWindows(const QStringList& before) {
        QStringList added;
        for (const QString& window : session.VisibleWindows())
            if (!before.contains(window)) added << window;
        return added;
    }

    // Graph from the first icon's menu, chosen with keys (the pointer stays where it is): the
    // chart window that shows, or "" when none did.
    QString Graph() {
        const QStringList before = session.VisibleWindows();
        if (!MenuOpens(0)) return {};
        const QStringList menu = NewWindows(before);
        if (!session.PressKeys({"Down", "Down", "Return"})) return {};
        QString shown;
        session.WaitFor(
            [&] {
                const QStringList now = NewWindows(before);
                if (now.size() == 1 && !menu.contains(now[0])) shown = now[0];
                return !shown.isEmpty();
            },
            10s);
        return shown;
    }

    // Whether a window as large as the full-size viewer shows that was not in the list (the
    // chart window, tool tips and menus are smaller).
    bool ViewerShows(const QStringList& before) {
        for (const QString& window : NewWindows(before))
            if (session.WindowGeometry(window).width() > 300) return true;
        return false;
    }

    DesktopSession session;
};

TEST_F(TrayEndToEnd, ALeftClickOpensNothingAndARightClickOpensTheMenu) {
    const QStringList before = session.VisibleWindows();
    ASSERT_TRUE(session.Activate(0, 20, 20));
    session.Pump(1s);
    EXPECT_EQ(session.VisibleWindows(), before);

    ASSERT_TRUE(MenuOpens(1));
    ASSERT_TRUE(session.PressKeys({"Escape"}));
    EXPECT_TRUE(session.WaitFor([&] { return session.VisibleWindows() == before; }, 10s));
    EXPECT_TRUE(session.ProgramRunning());
    EXPECT_EQ(session.ItemCount(), 3);
}

TEST_F(TrayEndToEnd, AboutAndGraphFromTheMenuOpenTheirWindows) {
    const std::pair<const char*, QStringList> commands[] = {{"About", {"Up", "Up", "Return"}},
                                                            {"Graph", {"Down", "Down", "Return"}}};
    for (const auto& [name, keys] : commands) {
        const QStringList before = session.VisibleWindows();
        ASSERT_TRUE(MenuOpens(0)) << name;
        const QStringList menu = NewWindows(before);
        ASSERT_TRUE(session.PressKeys(keys)) << name;
        // The menu closes and the command's own window shows.
        EXPECT_TRUE(session.WaitFor(
            [&] {
                const QStringList now = NewWindows(before);
                return now.size() == 1 && !menu.contains(now[0]);
            },
            10s))
            << name;
    }
    EXPECT_TRUE(session.ProgramRunning());
}

// Closed by the window manager, the chart window ends as after its close glyph: no viewer opens
// over the place where it was, and the next Graph slides it in afresh at the bottom right.
TEST_F(TrayEndToEnd, AChartWindowClosedByTheWindowManagerEndsAsAfterItsCloseGlyph) {
    const QStringList before = session.VisibleWindows();
    const QString chart = Graph();
    ASSERT_FALSE(chart.isEmpty());
    session.Pump(1s);  // the slide's last step
    const QRect slid = session.WindowGeometry(chart);
    ASSERT_FALSE(slid.isEmpty());
    ASSERT_TRUE(session.MoveWindow(chart, 40, 40));
    ASSERT_TRUE(session.WaitFor(
        [&] { return session.WindowGeometry(chart).topLeft() == QPoint(40, 40); }, 10s));

    ASSERT_TRUE(session.CloseWindow(chart));
    ASSERT_TRUE(session.WaitFor([&] { return session.VisibleWindows() == before; }, 10s));
    // The pointer over the empty place where the chart picture was: no viewer comes up.
    ASSERT_TRUE(session.MovePointer(40 + slid.width() / 2, 40 + slid.height() / 2));
    session.Pump(1500ms);
    EXPECT_EQ(session.VisibleWindows(), before);
    ASSERT_TRUE(session.MovePointer(1, 1));

    const QString again = Graph();
    ASSERT_FALSE(again.isEmpty());
    session.Pump(1s);
    const QRect place = session.WindowGeometry(again);
    EXPECT_EQ(place.right(), slid.right());  // slid in at the bottom right, not left at 40, 40
    EXPECT_EQ(place.bottom(), slid.bottom());
    EXPECT_TRUE(session.ProgramRunning());
}

// The viewer opens only on a real entry and closes on every real exit: Graph with the pointer
// already resting where the chart picture comes to lie opens nothing until the pointer moves,
// and a jump from the picture straight to the far desktop closes it.
TEST_F(TrayEndToEnd, TheViewerOpensOnlyWhenThePointerMovesAndClosesOnAJumpAway) {
    const QStringList before = session.VisibleWindows();
    ASSERT_TRUE(session.MovePointer(1, 1));
    // Where the chart window comes to lie: its right and bottom edges stay put from the slide's
    // first step on.
    const QString first = Graph();
    ASSERT_FALSE(first.isEmpty());
    QRect slid;
    ASSERT_TRUE(session.WaitFor([&] {
        slid = session.WindowGeometry(first);
        return slid.height() > 100;
    }));
    ASSERT_TRUE(session.CloseWindow(first));
    ASSERT_TRUE(session.WaitFor([&] { return session.VisibleWindows() == before; }, 10s));

    // The pointer rests over the place of the picture (its lower part) before Graph.
    const QPoint resting(slid.center().x(), slid.bottom() - 30);
    ASSERT_TRUE(session.MovePointer(resting.x(), resting.y()));
    const QString chart = Graph();
    ASSERT_FALSE(chart.isEmpty());
    ASSERT_TRUE(session.WaitFor([&] { return session.WindowGeometry(chart).height() > 100; }));
    ASSERT_TRUE(session.WindowGeometry(chart).contains(resting));
    session.Pump(1500ms);  // many a 100 ms check, and every entry the window's coming made
    EXPECT_FALSE(ViewerShows(before));

    // The pointer moves on the picture: the viewer opens.
    ASSERT_TRUE(session.MovePointer(resting.x() + 4, resting.y() + 2));
    EXPECT_TRUE(session.WaitFor([&] { return ViewerShows(before); }, 10s));
    // A jump from the picture straight to the far side of the desktop: it closes.
    ASSERT_TRUE(session.MovePointer(20, 740));
    EXPECT_TRUE(session.WaitFor([&] { return !ViewerShows(before); }, 10s));
    EXPECT_TRUE(session.ProgramRunning());
}

// About chosen while its window shows brings that window forward with a fresh deadline: one
// About window at most.
TEST_F(TrayEndToEnd, AboutChosenAgainWhileItShowsKeepsOneWindowWithAFreshDeadline) {
    const QStringList before = session.VisibleWindows();
    auto about = [&] { return MenuOpens(0) && session.PressKeys({"Up", "Up", "Return"}); };
    ASSERT_TRUE(about());
    ASSERT_TRUE(session.WaitFor([&] { return NewWindows(before).size() == 1; }, 10s));
    const QStringList first = NewWindows(before);
    session.Pump(3s);
    const auto chosenAgain = std::chrono::steady_clock::now();  // no later than the choice
    ASSERT_TRUE(about());
    // The menu has gone; the one window stays the only one.
    ASSERT_TRUE(session.WaitFor(
        [&] {
            session.Pump(300ms);
            return NewWindows(before).size() == 1;
        },
        10s));
    EXPECT_EQ(NewWindows(before), first);
    // Its deadline is 10 s from the second About at the earliest: 8 s on it still shows.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        8s - (std::chrono::steady_clock::now() - chosenAgain));
    session.Pump(std::max(left, std::chrono::milliseconds(0)));
    EXPECT_EQ(NewWindows(before), first);
    // And it still goes by itself.
    EXPECT_TRUE(session.WaitFor([&] { return NewWindows(before).isEmpty(); }, 30s));
    EXPECT_TRUE(session.ProgramRunning());
}

TEST_F(TrayEndToEnd, ExitRemovesEveryIconAndEndsTheProgram) {
    ASSERT_TRUE(MenuOpens(2));
    ASSERT_TRUE(session.PressKeys({"Up", "Return"}));  // the last item: Exit

    ASSERT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 10s));
    EXPECT_EQ(session.ProgramExitCode(), 0);
    EXPECT_TRUE(session.WaitFor([&] { return session.ItemCount() == 0; }, 10s));
}

TEST_F(TrayEndToEnd, TheSystemsEndSignalRemovesTheIconsAndEndsTheProgram) {
    const pid_t pid = ProcessRunning(session.ProgramFolder() + "quotelark");
    ASSERT_NE(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);

    ASSERT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 10s));
    EXPECT_EQ(session.ProgramExitCode(), 0);
    EXPECT_TRUE(session.WaitFor([&] { return session.ItemCount() == 0; }, 10s));
}

// A desktop that waits for the answer to its call gets it at once, while the menu is open.
TEST_F(TrayEndToEnd, TheContextMenuCallIsAnsweredAtOnceWhileTheMenuIsOpen) {
    const QStringList before = session.VisibleWindows();
    EXPECT_TRUE(session.ContextMenuAnswered(0, 20, 20, 20s));
    ASSERT_TRUE(session.WaitFor([&] { return !NewWindows(before).isEmpty(); }, 10s));
    const QStringList menu = NewWindows(before);

    // Asked again while the menu is open: answered, and no second menu opens.
    EXPECT_TRUE(session.ContextMenuAnswered(1, 20, 20, 20s));
    session.Pump(500ms);
    EXPECT_EQ(NewWindows(before), menu);

    ASSERT_TRUE(session.PressKeys({"Escape"}));
    EXPECT_TRUE(session.WaitFor([&] { return session.VisibleWindows() == before; }, 10s));
    EXPECT_TRUE(session.ProgramRunning());
}

TEST_F(TrayEndToEnd, ARightClickOnExitLeavesTheProgramRunning) {
    const QStringList before = session.VisibleWindows();
    // The menu opens with its top-left corner at the pointer.
    ASSERT_TRUE(session.MovePointer(100, 100));
    ASSERT_TRUE(MenuOpens(0));
    const QStringList menu = NewWindows(before);
    ASSERT_EQ(menu.size(), 1);
    const QRect place = session.WindowGeometry(menu[0]);
    ASSERT_FALSE(place.isEmpty());
    // Exit is the last item: a few pixels above the menu's bottom edge.
    const QPoint exit(place.center().x(), place.bottom() - 8);
    ASSERT_TRUE(session.MovePointer(exit.x(), exit.y()));
    ASSERT_TRUE(session.ClickButton(3));
    session.Pump(1s);
    EXPECT_TRUE(session.ProgramRunning());
    EXPECT_EQ(session.ItemCount(), 3);

    // The same place with the left button is Exit.
    if (NewWindows(before).isEmpty()) {  // closed by the right click: open it again
        ASSERT_TRUE(session.MovePointer(100, 100));
        ASSERT_TRUE(MenuOpens(0));
    }
    ASSERT_TRUE(session.MovePointer(exit.x(), exit.y()));
    ASSERT_TRUE(session.ClickButton(1));
    EXPECT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 10s));
}

}  // namespace
}  // namespace quotelark::e2e
