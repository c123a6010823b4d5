// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtTrayHost.h"
#include "platform/qt/SystemTrayIcons.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

namespace quotelark {
namespace {

// Ignores what a published menu reports; these tests use Qt's own tray icon.
class MouseSink : public TrayEvents {
  public:
    void OnMenuOpening(int) override {}
    void OnMenuCommand(int, MenuCommand) override {}
    bool MenuCommandsEnabled() override { return true; }
};

class RecordingSink : public MouseSink {
  public:
    // Kept in order of arrival, so a test can check the sequence as well as the content.
    std::vector<std::pair<int, TrayMouse>> events;
    void OnTrayMouse(int index, TrayMouse what) override { events.emplace_back(index, what); }
};

class QtTrayHostTest : public ::testing::Test {
  protected:
    // The order of these three members matters: the folder's path is taken from dir, and host is
    // built from that path. They are destroyed in reverse, so the host is gone before the folder
    // is removed.
    QTemporaryDir dir;
    // Ends in a slash because Path() simply appends the file name.
    std::string folder = dir.path().toStdString() + "/";
    QtTrayHost host{folder, 0};

    std::string Path(const char* name) const { return folder + name; }
    // Qt's own tray icons: the back-end where the desktop has no StatusNotifierItem host.
    QSystemTrayIcon* Icon(int index) {
        // With another back-end the cast gives nullptr, and so does this function.
        auto* icons = dynamic_cast<SystemTrayIcons*>(&host.Backend());
        return icons ? icons->Icon(index) : nullptr;
    }

    // A failed ASSERT here leaves only this helper, not the test that called it. The size can be
    // chosen so that a rewritten file differs from the old one in more than its colour.
    void WriteIcon(const char* name, QColor colour, int size = 16) const {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(Path(name)), "ICO"));
    }
    // The file is closed when the helper returns, so its content is on the disk for the load that
    // follows.
    void WriteBytes(const char* name, const QByteArray& bytes) const {
        QFile file(QString::fromStdString(Path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Reads one pixel near the middle. The test pictures are filled with a single colour, so
    // scaling a 32-pixel picture down to 16 does not change the result.
    static QRgb Colour(const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixel(8, 8); }
};

TEST_F(QtTrayHostTest, OnlyAReadablePictureFileGivesAPicture) {
    WriteIcon("arw05up.ico", Qt::green);
    WriteBytes("empty.ico", {});
    WriteBytes("text.ico", "not a picture at all");
    // The length is given because the bytes start with a zero, at which a plain C string would
    // end.
    WriteBytes("cut.ico", QByteArray("\0\0\1\0\1\0\x10\x10", 8));

    EXPECT_NE(host.LoadPicture(Path("arw05up.ico")), kNoPicture);
    for (const char* bad : {"empty.ico", "text.ico", "cut.ico", "missing.ico"})
        EXPECT_EQ(host.LoadPicture(Path(bad)), kNoPicture) << bad;
}

TEST_F(QtTrayHostTest, AFileIsReadOnceAndReadAgainOnlyWhenItChanged) {
    WriteIcon("buy.ico", Qt::red);
    PictureStore& store = host.Pictures();
    const PictureHandle first = host.LoadPicture(Path("buy.ico"));
    // Copies of one QIcon share this key, while an icon built anew gets another. It therefore
    // shows whether the store returned the same picture or merely an equal one.
    const qint64 key = host.Picture(first).cacheKey();
    // Taken after the first load, so the hundred loads that follow must add nothing to it.
    const int reads = store.FileReads();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(host.LoadPicture(Path("buy.ico")), first);
    // The same picture every time: not read again, and the very same QIcon.
    EXPECT_EQ(store.FileReads(), reads);
    EXPECT_EQ(host.Picture(first).cacheKey(), key);

    // Changed on the disk (another size, so the change shows whatever the clock's grain): read
    // again, under the same handle, as a new picture.
    WriteIcon("buy.ico", Qt::blue, 32);
    const PictureHandle second = host.LoadPicture(Path("buy.ico"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(Colour(host.Picture(second)), QColor(Qt::blue).rgb());
    EXPECT_NE(host.Picture(second).cacheKey(), key);

    // Gone, or gone bad: no picture, noticed at the next load.
    QFile::remove(QString::fromStdString(Path("buy.ico")));
    EXPECT_EQ(host.LoadPicture(Path("buy.ico")), kNoPicture);
    WriteBytes("buy.ico", "not a picture any more");
    EXPECT_EQ(host.LoadPicture(Path("buy.ico")), kNoPicture);
    WriteIcon("buy.ico", Qt::green);
    // The handle stays tied to the path through both failed loads, so a handle kept from before is
    // good again once the file is readable.
    EXPECT_EQ(host.LoadPicture(Path("buy.ico")), first);
    EXPECT_EQ(Colour(host.Picture(first)), QColor(Qt::green).rgb());
}

TEST_F(QtTrayHostTest, TheProgramPictureComesFromItsFileOrIsDrawn) {
    // The folder is still empty here, so this host has no file to load and must draw the picture.
    QtTrayHost without(folder, 0);
    EXPECT_FALSE(without.Picture(without.ProgramPicture()).isNull());

    WriteIcon("quotelark.ico", Qt::yellow);
    // A new host is built after the file is written, so the test does not depend on whether a host
    // looks for the file when it is built or at first use.
    QtTrayHost with(folder, 0);
    EXPECT_EQ(Colour(with.Picture(with.ProgramPicture())), QColor(Qt::yellow).rgb());
    EXPECT_EQ(with.ProgramPicture(), with.ProgramPicture());
}

TEST_F(QtTrayHostTest, NoPictureIsShownAsAnEmptyPictureNotAsNothing) {
    // The icon is not null but fully transparent, hence alpha 0. The handle 12345, which was never
    // given out, must lead to the same picture as kNoPicture.
    QIcon none = host.Picture(kNoPicture);
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(qAlpha(Colour(none)), 0);
    // One picture for it, so a back-end sees the same picture again.
    EXPECT_EQ(host.Picture(kNoPicture).cacheKey(), host.Picture(12345).cacheKey());
}

TEST(QtTrayHostMouse, ActivationsMeanMouseEvents) {
    // Qt reports activations, not single button events, so a click or a context request is passed
    // on as the release of its button. An unknown reason counts as a movement, which chooses
    // nothing.
    const std::pair<QSystemTrayIcon::ActivationReason, TrayMouse> cases[] = {
        {QSystemTrayIcon::Context, TrayMouse::RightUp},
        {QSystemTrayIcon::Trigger, TrayMouse::LeftUp},
        {QSystemTrayIcon::DoubleClick, TrayMouse::LeftDoubleClick},
        {QSystemTrayIcon::MiddleClick, TrayMouse::MiddleUp},
        {QSystemTrayIcon::Unknown, TrayMouse::Moved},
    };
    for (const auto& [reason, mouse] : cases)
        EXPECT_EQ(SystemTrayIcons::MouseFor(reason), mouse) << reason;
}

TEST_F(QtTrayHostTest, EachIconReportsItsOwnIndex) {
    RecordingSink sink;
    host.SetEventSink(&sink);
    host.AddIcon(0, kNoPicture, "a");
    host.AddIcon(1, kNoPicture, "b");

    // The second icon fires first, so the expected list checks both the index and that the order
    // is kept.
    emit Icon(1)->activated(QSystemTrayIcon::Context);
    emit Icon(0)->activated(QSystemTrayIcon::Trigger);
    // Handed on from the event loop, never inside the desktop's call that reported them.
    EXPECT_TRUE(sink.events.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.events, (std::vector<std::pair<int, TrayMouse>>{{1, TrayMouse::RightUp},
                                                                   {0, TrayMouse::LeftUp}}));

    emit Icon(0)->activated(QSystemTrayIcon::Context);
    // The host keeps a pointer to the sink and outlives it, as the sink is local to the test.
    // Clearing it here also shows that an event already waiting goes nowhere.
    host.SetEventSink(nullptr);  // before the event is handed on: dropped
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.events.size(), 2u);
}

// A sink that opens the menu on a right click, as the main controller does.
class MenuSink : public MouseSink {
  public:
    explicit MenuSink(QtTrayHost& host) : host_(host) {}
    std::vector<MenuCommand> commands;
    void OnTrayMouse(int, TrayMouse what) override {
        // PopupMenuAtPointer returns only when the menu has closed, so an entry in commands means
        // that the menu was opened and left again.
        if (what == TrayMouse::RightUp) commands.push_back(host_.PopupMenuAtPointer());
    }

  private:
    QtTrayHost& host_;
};

TEST_F(QtTrayHostTest, TheActivationReturnsBeforeTheMenuOpens) {
    MenuSink sink(host);
    host.SetEventSink(&sink);
    host.AddIcon(0, kNoPicture, "a");
    // Whenever the menu opens, it is closed again at once.
    QObject::connect(&host.Menu(), &QMenu::aboutToShow, &host.Menu(), [this] {
        // aboutToShow is emitted before the menu is visible. The zero timer puts the key press off
        // until the menu's own event loop runs; without it nothing would close the menu and the
        // test would hang.
        QTimer::singleShot(0, &host.Menu(),
                           [this] { QTest::keyClick(&host.Menu(), Qt::Key_Escape); });
    });

    emit Icon(0)->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(sink.commands.empty());  // the menu did not open inside the call
    // Hands on the waiting event, which opens the menu, and comes back after Escape has closed it.
    // Escape counts as a choice of None, so exactly one entry is expected.
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.commands, std::vector<MenuCommand>{MenuCommand::None});
    // The sink ends with this test while the host still lives, so the pointer is taken back first.
    host.SetEventSink(nullptr);
}

TEST_F(QtTrayHostTest, AddModifyAndDeleteShowTipAndVisibility) {
    host.AddIcon(0, kNoPicture, "Waiting for Connection");
    ASSERT_NE(Icon(0), nullptr);
    EXPECT_TRUE(Icon(0)->isVisible());
    EXPECT_EQ(Icon(0)->toolTip(), "Waiting for Connection");

    host.ModifyIcon(0, kNoPicture, "12.50 BHP 14:05");
    EXPECT_EQ(Icon(0)->toolTip(), "12.50 BHP 14:05");

    // Kept because the icon is inspected after its removal: DeleteIcon hides the object but does
    // not destroy it.
    QSystemTrayIcon* icon = Icon(0);
    host.DeleteIcon(0);
    host.DeleteIcon(0);  // twice, as Exit does: harmless
    EXPECT_FALSE(icon->isVisible());
    // A change to a removed icon is ignored, so the tip keeps its earlier text.
    host.ModifyIcon(0, kNoPicture, "after removal");
    EXPECT_EQ(icon->toolTip(), "12.50 BHP 14:05");

    // Adding the same index again shows the old object instead of making a second one.
    host.AddIcon(0, kNoPicture, "again");
    EXPECT_EQ(Icon(0), icon);
    EXPECT_TRUE(icon->isVisible());
    host.DeleteIcon(7);  // never added
    EXPECT_EQ(Icon(7), nullptr);
}

TEST_F(QtTrayHostTest, TheMenuHoldsTheCommandsInOrderWithTheirSeparators) {
    // Separators become "-", so one comparison covers the items, their order and the places of the
    // separators.
    std::vector<std::string> items;
    for (QAction* action : host.Menu().actions())
        items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"Refresh", "-", "Graph", "Settings", "-", "About",
                                               "-", "Exit"}));
}

// Chooses an item with the keyboard once the menu is open; nullptr presses Escape.
void ChooseWhenOpen(QMenu& menu, const char* objectName) {
    // Must be called before PopupMenuAtPointer, which does not return while the menu is open. The
    // zero timer fires inside the menu's event loop.
    QTimer::singleShot(0, &menu, [&menu, objectName] {
        int key = Qt::Key_Escape;
        if (objectName) {
            // The item is found by its object name, which may differ from its text: mnuChart is
            // the one that gives Graph. Return then triggers the item made active here.
            menu.setActiveAction(menu.findChild<QAction*>(objectName));
            key = Qt::Key_Return;
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Delivered straight to the menu, so the test does not depend on which window has the
        // keyboard focus.
        QApplication::sendEvent(&menu, &press);
    });
}

TEST_F(QtTrayHostTest, ThePopupMenuReturnsTheChosenCommand) {
    const std::pair<const char*, MenuCommand> cases[] = {
        {"mnuRefresh", MenuCommand::Refresh},   {"mnuChart", MenuCommand::Graph},
        {"mnuSettings", MenuCommand::Settings}, {"mnuAbout", MenuCommand::About},
        {"mnuExit", MenuCommand::Exit},         {nullptr, MenuCommand::None},
    };
    for (const auto& [item, command] : cases) {
        host.BringToForeground();
        ChooseWhenOpen(host.Menu(), item);
        EXPECT_EQ(host.PopupMenuAtPointer(), command) << (item ? item : "Escape");
        // The same menu serves all the rows, so it must be closed before the next one opens it
        // again.
        EXPECT_FALSE(host.Menu().isVisible());
    }
}

}  // namespace
}  // namespace quotelark

namespace quotelark {
namespace {

// Clicks on an item of the open menu, delivered through its window as the window system does.
void ClickItem(QMenu& menu, const char* objectName, Qt::MouseButton button) {
    // The rectangle is in the menu's own coordinates. The menu is a window of its own, so these
    // are also the coordinates that the two calls on its window handle expect. The menu must be
    // open already.
    const QRect item = menu.actionGeometry(menu.findChild<QAction*>(objectName));
    QTest::mouseMove(menu.windowHandle(), item.center());
    QTest::mouseClick(menu.windowHandle(), button, {}, item.center());
}

TEST_F(QtTrayHostTest, ARightClickOnExitRunsNothingAndALeftClickChoosesIt) {
    const struct {
        const char* item;
        Qt::MouseButton button;
        MenuCommand chosen;
    } cases[] = {
        {"mnuExit", Qt::RightButton, MenuCommand::None},
        {"mnuRefresh", Qt::MiddleButton, MenuCommand::None},
        {"mnuExit", Qt::LeftButton, MenuCommand::Exit},
        {"mnuChart", Qt::LeftButton, MenuCommand::Graph},
    };
    for (const auto& c : cases) {
        bool stayedOpen = false;
        // The lambda refers to variables of this round of the loop. They are still alive when it
        // runs, because PopupMenuAtPointer holds the round until the menu closes.
        QTimer::singleShot(0, &host.Menu(), [&] {
            ClickItem(host.Menu(), c.item, c.button);
            stayedOpen = host.Menu().isVisible();
            // A right or middle click leaves the menu open, so Escape has to end it, or
            // PopupMenuAtPointer would not return.
            if (stayedOpen) QTest::keyClick(&host.Menu(), Qt::Key_Escape);
        });
        EXPECT_EQ(host.PopupMenuAtPointer(), c.chosen) << c.item << " " << c.button;
        // A None result alone could also come from a click that closed the menu without choosing
        // anything. This tells the two apart: the menu must still be open after an ignored click
        // and closed after a choice.
        EXPECT_EQ(stayedOpen, c.chosen == MenuCommand::None) << c.item << " " << c.button;
    }
}

}  // namespace
}  // namespace quotelark
