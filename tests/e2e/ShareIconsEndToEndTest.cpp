// SPDX-License-Identifier: GPL-3.0-or-later
// A user's first look at the program: one icon per share in the order of the share list, each
// telling its share's state; a right click draws the menu on the screen at the pointer, and
// Exit picked from it takes every icon away and ends the program.
#include <gtest/gtest.h>

#include "DesktopSession.h"

namespace quotelark::e2e {
namespace {

// How many pixels of the rectangle differ between two pictures of the screen.
int ChangedPixels(const QImage& before, const QImage& after, const QRect& area) {
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
        }
    }
    return changed;
}

QString Tips(DesktopSession& session) {
    QStringList tips;
    for (int i = 0; i < session.ItemCount(); ++i) tips << session.Tip(i);
    return tips.join(" | ");
}

TEST(ShareIconsEndToEnd, IconsInShareOrderThenTheMenuOnScreenThenExit) {
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    ASSERT_TRUE(session.StartQuoteServer({"--freeze"})) << session.Error().toStdString();
    ProgramOptions options;
    options.shareList = "LARK,,,5,GB,0\r\nWREN,,,5,US,0\r\nKITE,,,5,GB,0\r\n";
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();

    // Each icon's update names its share in the tip once it has run.
    const QString codes[] = {"(LARK)", "(WREN)", "(KITE)"};
    const bool updated = session.WaitFor(
        [&] {
            if (!session.ProgramRunning() || session.ItemCount() != 3) return false;
            for (int i = 0; i < 3; ++i) {
                if (!session.Tip(i).contains(codes[i])) return false;
            }
            return true;
        },
        60s);
    ASSERT_TRUE(updated) << "tips: " << Tips(session).toStdString() << "\n"
                         << session.ProgramOutput().toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(session.Picture(i).isNull()) << i;
    }

    ASSERT_TRUE(session.MovePointer(400, 300)) << session.Error().toStdString();
    const QImage before = session.Screenshot();
    ASSERT_FALSE(before.isNull()) << session.Error().toStdString();
    const qsizetype windows = session.VisibleWindows().size();
    ASSERT_TRUE(session.ContextMenu(1, 400, 300));
    ASSERT_TRUE(session.WaitFor([&] { return session.VisibleWindows().size() > windows; }, 10s));
    // The menu opens with its top-left corner at the pointer: awaited until it is drawn there.
    QImage after;
    EXPECT_TRUE(session.WaitFor(
        [&] {
            after = session.Screenshot();
            return after.size() == before.size() &&
                   ChangedPixels(before, after, QRect(402, 302, 40, 40)) > 800;
        },
        60s));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(ChangedPixels(before, after, QRect(0, 0, 300, 200)), 0);

    ASSERT_TRUE(session.PressKeys({"Up", "Return"})) << session.Error().toStdString();
    EXPECT_TRUE(session.WaitFor([&] { return session.ItemCount() == 0; }, 10s))
        << Tips(session).toStdString();
    EXPECT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 10s));
    EXPECT_EQ(session.ProgramExitCode(), 0);
}

}  // namespace
}  // namespace quotelark::e2e
