// SPDX-License-Identifier: GPL-3.0-or-later
// The published menu and item objects on their own, without a bus: what they answer, what they
// report to the program and when.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QtEndian>
#include <utility>
#include <vector>

#include "platform/qt/freedesktop/DBusMenu.h"
#include "platform/qt/freedesktop/StatusNotifierItem.h"

namespace quotelark {
namespace {

// Calls the menu and item objects directly, as a desktop panel would over the bus, and compares
// what they return, signal and report. Reports supplies the callbacks: they append to its vectors
// together with the index the object was built with, and the objects ask it whether the menu is
// enabled. Clicks and openings are reported only from the event loop, so tests look at the vectors
// before and after processEvents. Signals are counted by spies right after the call that causes
// them.
struct Reports {
    bool enabled = true;
    std::vector<int> opened;
    std::vector<std::pair<int, MenuCommand>> chosen;
    std::vector<std::pair<int, TrayMouse>> mouse;

    // The lambdas keep a pointer to this object, so it must stay where it is and outlive whatever
    // received them; the tests declare it first for that reason.
    TrayBackendEvents Events() {
        return {[this](int index, TrayMouse what) { mouse.emplace_back(index, what); },
                [this](int index) { opened.push_back(index); },
                [this](int index, MenuCommand command) { chosen.emplace_back(index, command); },
                [this] { return enabled; }};
    }
};

TEST(PublishedMenuObject, TheLayoutFollowsTheMenuAndTheProgramsState) {
    RegisterDBusMenuTypes();
    Reports reports;
    DBusMenu menu(2, reports.Events());
    DBusMenuLayoutItem root;
    // Item 0 is the root and depth -1 asks for the whole tree. The number returned is the layout's
    // revision.
    EXPECT_EQ(menu.GetLayout(0, -1, {}, root), 1u);
    EXPECT_EQ(root.properties.value("children-display").toString(), "submenu");
    QStringList shape;
    for (const DBusMenuLayoutItem& item : root.children) {
        shape << (item.properties.value("type").toString() == "separator"
                      ? "-"
                      : item.properties.value("label").toString());
        // An item may leave the property out, and then it passes here.
        if (item.properties.contains("enabled")) {
            EXPECT_TRUE(item.properties.value("enabled").toBool());
        }
    }
    // An item's id is its place in this list counted from 1, which the calls below rely on: 1 is
    // Refresh, 2 a separator, 3 Graph, 8 Exit.
    EXPECT_EQ(shape, QStringList({"Refresh", "-", "Graph", "Settings", "-", "About", "-", "Exit"}));

    // Depth 0: the root alone; a property filter keeps only the names asked for.
    EXPECT_EQ(menu.GetLayout(0, 0, {}, root), 1u);
    // root still held the eight children of the first call, so an empty list shows that they were
    // replaced.
    EXPECT_TRUE(root.children.isEmpty());
    const DBusMenuItemList exit = menu.GetGroupProperties({8}, {"label"});
    ASSERT_EQ(exit.size(), 1);
    EXPECT_EQ(exit[0].properties, (QVariantMap{{"label", "Exit"}}));

    // Busy: the next read shows every entry disabled, and the change is signalled once.
    QSignalSpy updated(&menu, &DBusMenu::ItemsPropertiesUpdated);
    reports.enabled = false;
    EXPECT_TRUE(menu.AboutToShow(0));  // the panel is to read the menu again
    EXPECT_EQ(updated.count(), 1);
    EXPECT_FALSE(menu.GetProperty(1, "enabled").variant().toBool());
    // AboutToShow has already taken in the disabled state, so there is nothing new to tell and no
    // second signal.
    EXPECT_FALSE(menu.Refresh());
    EXPECT_EQ(updated.count(), 1);
    const auto changed = updated.at(0).at(0).value<DBusMenuItemList>();
    EXPECT_EQ(changed.size(), 5);  // the five entries, no separator
    reports.enabled = true;
    EXPECT_TRUE(menu.Refresh());
    EXPECT_TRUE(menu.GetProperty(8, "enabled").variant().toBool());
}

TEST(PublishedMenuObject, OpeningAndChoosingReachTheProgramAfterTheCall) {
    Reports reports;
    DBusMenu menu(1, reports.Events());
    menu.AboutToShow(0);
    menu.Event(3, "clicked", QDBusVariant(0), 0);
    menu.Event(2, "clicked", QDBusVariant(0), 0);  // a separator: nothing
    menu.Event(0, "opened", QDBusVariant(0), 0);
    menu.Event(8, "hovered", QDBusVariant(0), 0);
    // A group call carries out what it can and returns the ids it does not know: Exit is clicked
    // although 42 does not exist.
    EXPECT_EQ(menu.EventGroup({{8, "clicked", QDBusVariant(0), 0}, {42, "clicked", {}, 0}}),
              QList<int>{42});
    QList<int> errors;
    // The enabled state has not changed, so no id needs reading again; the unknown id comes back
    // through the second argument.
    EXPECT_TRUE(menu.AboutToShowGroup({0, 42}, errors).isEmpty());
    EXPECT_EQ(errors, QList<int>{42});
    // Nothing yet: each report waits for the event loop.
    EXPECT_TRUE(reports.opened.empty());
    EXPECT_TRUE(reports.chosen.empty());
    QCoreApplication::processEvents();
    // The three openings are AboutToShow(0), the opened event and AboutToShowGroup, each with the
    // index 1 given to the constructor. Of the events, only the clicks on 3 and 8 chose a command;
    // the hover and the separator left no trace.
    EXPECT_EQ(reports.opened, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(reports.chosen, (std::vector<std::pair<int, MenuCommand>>{{1, MenuCommand::Graph},
                                                                        {1, MenuCommand::Exit}}));
}

TEST(PublishedItemObject, ClicksAreReportedAfterTheCallAndTheLabelIsSignalledWhenItChanges) {
    Reports reports;
    StatusNotifierItem item(4, reports.Events());
    item.ContextMenu(10, 10);
    item.Activate(10, 10);
    item.SecondaryActivate(10, 10);
    // Scrolling is accepted but not reported: four calls lead to the three entries below.
    item.Scroll(1, "vertical");
    EXPECT_TRUE(reports.mouse.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.mouse,
              (std::vector<std::pair<int, TrayMouse>>{
                  {4, TrayMouse::RightUp}, {4, TrayMouse::LeftUp}, {4, TrayMouse::MiddleUp}}));

    QSignalSpy labels(&item, &StatusNotifierItem::XAyatanaNewLabel);
    item.SetLabel("LARK 1063.82");
    item.SetLabel("LARK 1063.82");
    item.SetLabel("");
    // Three calls give two signals, since the repeated label is silent while clearing it counts as
    // a change.
    ASSERT_EQ(labels.count(), 2);
    EXPECT_EQ(labels.at(0).at(0).toString(), "LARK 1063.82");
    EXPECT_EQ(labels.at(0).at(1).toString(), "LARK 1063.82");  // the guide: the label itself
    EXPECT_EQ(item.Id(), "quotelark-share-4");
}

// Every call makes a new pixmap, so two icons of one colour look alike and still count as
// different pictures.
QIcon FilledIcon(QRgb colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return QIcon(QPixmap::fromImage(image));
}

TEST(PublishedItemObject, OnlyAChangedPictureOrTipIsAnnounced) {
    Reports reports;
    StatusNotifierItem item(0, reports.Events());
    QSignalSpy icons(&item, &StatusNotifierItem::NewIcon);
    QSignalSpy tips(&item, &StatusNotifierItem::NewToolTip);
    const QIcon waiting = FilledIcon(qRgb(0, 0, 255));
    const QIcon up = FilledIcon(qRgb(0, 255, 0));
    const QIcon sameLookNewPicture = FilledIcon(qRgb(0, 255, 0));

    // The counts are running totals over one item, so each row depends on those before it and the
    // order matters. The last row changes both picture and tip and raises 3 and 2 to 4 and 3.
    const struct {
        const QIcon& picture;
        const char* tip;
        int icons;  // NewIcon signals so far
        int tips;   // NewToolTip signals so far
    } steps[] = {
        {waiting, "Downloading Share Data", 1, 1},
        {waiting, "Downloading Share Data", 1, 1},  // nothing new: nothing said
        {waiting, "Getting Share Price Graph", 1, 2},
        {up, "Getting Share Price Graph", 2, 2},
        {up, "Getting Share Price Graph", 2, 2},
        {sameLookNewPicture, "Getting Share Price Graph", 3, 2},  // another picture
        {up, "1063.82 LARK 14:05", 4, 3},
    };
    for (const auto& step : steps) {
        item.Set(step.picture, step.tip);
        EXPECT_EQ(icons.count(), step.icons) << step.tip;
        EXPECT_EQ(tips.count(), step.tips) << step.tip;
    }
    EXPECT_EQ(item.ToolTip().title, "1063.82 LARK 14:05");
    // The icon holds a single size, so it gives a single pixmap.
    EXPECT_EQ(item.IconPixmap().size(), 1);

    // The second line of the tooltip: told when it changes, under the same title.
    item.SetSubtitle("Today: -4.52 (-0.41%)");
    item.SetSubtitle("Today: -4.52 (-0.41%)");
    // Three signals came from the table and one from the first SetSubtitle; the repeat adds none.
    EXPECT_EQ(tips.count(), 4);
    EXPECT_EQ(item.ToolTip().text, "Today: -4.52 (-0.41%)");
    EXPECT_EQ(item.ToolTip().title, "1063.82 LARK 14:05");
    EXPECT_EQ(icons.count(), 4);
}

TEST(PublishedItemObject, PicturesAreArgbInNetworkByteOrderForEverySize) {
    QIcon icon;
    for (int size : {16, 32}) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(qRgba(0x11, 0x22, 0x33, 0xFF));
        icon.addPixmap(QPixmap::fromImage(image));
    }
    const SniPixmapList pixmaps = PixmapsOf(icon);
    ASSERT_EQ(pixmaps.size(), 2);
    for (const SniPixmap& pixmap : pixmaps) {
        // Four bytes a pixel and no padding between rows: 1024 bytes for size 16, 4096 for size
        // 32.
        ASSERT_EQ(pixmap.bytes.size(), pixmap.width * pixmap.height * 4);
        // The pixel is the number 0xFF112233, which a little-endian machine keeps in memory as 33
        // 22 11 FF. The bytes must come out with alpha first on every machine.
        EXPECT_EQ(pixmap.bytes.left(4), QByteArray("\xFF\x11\x22\x33", 4));
    }
    // The sum 16 + 32 shows that both sizes are there without fixing their order.
    EXPECT_EQ(pixmaps[0].width + pixmaps[1].width, 48);
}

}  // namespace
}  // namespace quotelark
