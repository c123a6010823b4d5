// SPDX-License-Identifier: GPL-3.0-or-later
// The harness against a small tray program of known behaviour.
#include <gtest/gtest.h>

#include "DesktopSession.h"

namespace quotelark::e2e {
namespace {

TEST(DesktopSessionTest, ReadsItemsOpensTheirMenuAndSeesThemGo) {
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    ProgramOptions options;
    options.executable = QUOTELARK_E2E_PROBE;
    // One argument per tray item, in order: three tips here give the three items at indexes 0 to 2
    // that the checks below rely on.
    options.arguments = QStringList{"first tip", "second tip", "third tip"};
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();

    ASSERT_TRUE(session.WaitFor([&] { return session.ItemCount() == 3; }))
        << session.ProgramOutput().toStdString();
    // Items can be counted before their tips have arrived, so the last tip is waited for; the
    // first two are then read once, without a wait.
    EXPECT_TRUE(session.WaitFor([&] { return session.Tip(2) == "third tip"; }));
    EXPECT_EQ(session.Tip(0), "first tip");
    EXPECT_EQ(session.Tip(1), "second tip");
    const QImage picture = session.Picture(0);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::red));
    // Index 3 is one past the last item: the answer is an empty string.
    EXPECT_EQ(session.Tip(3), "");

    // Taken before the menu opens, because the menu is recognised only as a rise in this count.
    const int windowsBefore = int(session.VisibleWindows().size());
    ASSERT_TRUE(session.MovePointer(500, 300));
    ASSERT_TRUE(session.ContextMenu(1, 500, 300));
    ASSERT_TRUE(session.WaitFor([&] {
        return int(session.VisibleWindows().size()) > windowsBefore;
    })) << session.Error().toStdString();
    const QImage screen = session.Screenshot();
    ASSERT_FALSE(screen.isNull()) << session.Error().toStdString();
    EXPECT_EQ(screen.size(), QSize(1024, 768));
    // The menu is drawn where the pointer rests; the rest of the screen stays black.
    EXPECT_NE(screen.pixelColor(510, 305), QColor(Qt::black));

    // "Up" in the newly opened menu selects the entry that ends the program, and "Return" picks
    // it.
    ASSERT_TRUE(session.PressKeys({"Up", "Return"})) << session.Error().toStdString();
    EXPECT_TRUE(session.WaitFor([&] { return session.ItemCount() == 0; }));
    // The exit code means something only once the process has ended.
    EXPECT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }));
    EXPECT_EQ(session.ProgramExitCode(), 0);
}

}  // namespace
}  // namespace quotelark::e2e
