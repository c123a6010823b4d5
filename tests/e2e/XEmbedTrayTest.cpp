// SPDX-License-Identifier: GPL-3.0-or-later
// The program on an X desktop whose tray is an XEmbed one (trayer) and whose bus has no
// StatusNotifierItem watcher: Qt's own tray icons sit in the tray, one per share; a right click
// on one draws the program's menu at the pointer, and a left click on Exit ends the program.
#include <gtest/gtest.h>

#include <QSet>

#include "DesktopSession.h"

namespace quotelark::e2e {
namespace {

// The program's icons in the tray, left to right.
std::vector<EmbeddedIcon> ProgramIcons(DesktopSession& session) {
    std::vector<EmbeddedIcon> icons;
    for (const EmbeddedIcon& icon : session.EmbeddedIcons()) {
        if (icon.className == "quotelark") icons.push_back(icon);
    }
    return icons;
}

// The visible windows that were not there before.
QStringList NewWindows(DesktopSession& session, const QStringList& before) {
    QStringList added;
    for (const QString& window : session.VisibleWindows()) {
        if (!before.contains(window)) added << window;
    }
    return added;
}

// Whether the picture shows more than one colour inside the rectangle (an icon is drawn).
bool Drawn(const QImage& screen, const QRect& area) {
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) colours.insert(screen.pixel(x, y));
    }
    return colours.size() > 1;
}

TEST(XEmbedTray, OneIconPerShareThenTheDrawnMenuThenExit) {
    DesktopSession session(SessionOptions{.withWatcher = false});
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    ASSERT_TRUE(session.StartXEmbedTray()) << session.Error().toStdString();
    ASSERT_TRUE(session.StartQuoteServer({"--freeze"})) << session.Error().toStdString();
    ProgramOptions options;
    options.shareList = "LARK,,,5,GB,0\r\nWREN,,,5,US,0\r\nKITE,,,5,GB,0\r\n";
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();

    std::vector<EmbeddedIcon> icons;
    const bool shown = session.WaitFor(
        [&] {
            icons = ProgramIcons(session);
            return !session.ProgramRunning() || icons.size() == 3;
        },
        60s);
    ASSERT_TRUE(shown && session.ProgramRunning()) << "icons: " << icons.size() << "\n"
                                                   << session.ProgramOutput().toStdString();
    EXPECT_EQ(session.ItemCount(), 0);  // nothing went to a StatusNotifierItem host
    // Embedded first, drawn a moment later: awaited, not assumed.
    for (const EmbeddedIcon& icon : icons) {
        ASSERT_FALSE(icon.geometry.isEmpty()) << icon.window.toStdString();
        EXPECT_TRUE(session.WaitFor(
            [&] {
                const QImage screen = session.Screenshot();
                return !screen.isNull() && Drawn(screen, icon.geometry);
            },
            60s))
            << icon.window.toStdString();
    }

    // Over the middle icon a tip shows: a window comes.
    const QPoint middle = icons[1].geometry.center();
    const QStringList before = session.VisibleWindows();
    ASSERT_TRUE(session.MovePointer(middle.x(), middle.y())) << session.Error().toStdString();
    EXPECT_TRUE(session.WaitFor([&] { return !NewWindows(session, before).isEmpty(); }, 20s));

    // A right click opens the program's menu with its top-left corner at the pointer.
    const QStringList beforeMenu = session.VisibleWindows();
    ASSERT_TRUE(session.ClickButton(3)) << session.Error().toStdString();
    QRect menu;
    const bool opened = session.WaitFor(
        [&] {
            for (const QString& window : NewWindows(session, beforeMenu)) {
                const QRect geometry = session.WindowGeometry(window);
                if (geometry.topLeft() == middle) menu = geometry;
            }
            return !menu.isEmpty();
        },
        20s);
    ASSERT_TRUE(opened) << session.ProgramOutput().toStdString();
    EXPECT_GT(menu.height(), 60);  // more than one entry

    // Exit is its last entry: a left click near the menu's bottom edge picks it.
    ASSERT_TRUE(session.MovePointer(menu.left() + 30, menu.bottom() - 8))
        << session.Error().toStdString();
    ASSERT_TRUE(session.ClickButton(1)) << session.Error().toStdString();
    EXPECT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 20s))
        << session.ProgramOutput().toStdString();
    EXPECT_EQ(session.ProgramExitCode(), 0);
    EXPECT_TRUE(ProgramIcons(session).empty());
}

// Where the icons are Qt's own, an alert still goes to the desktop's notification service, and
// the icon keeps its tip.
TEST(XEmbedTray, AnAlertIsANotificationOfTheDesktopsService) {
    DesktopSession session(SessionOptions{.withWatcher = false});
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    ASSERT_TRUE(session.StartXEmbedTray()) << session.Error().toStdString();
    ASSERT_TRUE(session.StartNotificationService()) << session.Error().toStdString();
    ASSERT_TRUE(session.StartQuoteServer({"--freeze"})) << session.Error().toStdString();
    ProgramOptions options;
    options.shareList = "LARK,999999,,5,GB,0\r\n";  // every price is at or below the trigger
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();

    const bool sent = session.WaitFor(
        [&] { return !session.ProgramRunning() || !session.Notifications().empty(); }, 60s);
    ASSERT_TRUE(sent && session.ProgramRunning()) << session.ProgramOutput().toStdString();
    session.Pump(1500ms);
    ASSERT_EQ(session.Notifications().size(), 1u);
    const Notification notice = session.Notifications()[0];
    EXPECT_EQ(notice.summary, "Buy alert: LARK");
    EXPECT_TRUE(notice.body.startsWith("Price ")) << notice.body.toStdString();
    EXPECT_EQ(notice.appName, "Quotelark");
    EXPECT_EQ(session.ItemCount(), 0);  // nothing went to a StatusNotifierItem host
    EXPECT_EQ(ProgramIcons(session).size(), 1u);
}

}  // namespace
}  // namespace quotelark::e2e
