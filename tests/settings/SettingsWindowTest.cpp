#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "Fakes.h"
#include "WidgetEvents.h"
#include "platform/qt/QtDialogs.h"
#include "settings/frmSettings.h"

namespace quotelark {
namespace {

constexpr const char* kDataFile = "/data/quotelark.dat";

void Press(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

void LeaveBox(QWidget* box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
    QCoreApplication::processEvents();
}

// Input as the window system delivers it: to the editor's window, which passes it on to the
// widget under the pointer or with the focus, moving the focus on a click.
QWindow* WindowOf(QWidget* widget) { return widget->window()->windowHandle(); }

void ClickOn(QWidget* widget, QPoint at = {-1, -1}) {
    if (at == QPoint(-1, -1)) at = widget->rect().center();
    QTest::mouseClick(WindowOf(widget), Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
}

void ClickRow(QListWidget* list, int row) {
    ClickOn(list->viewport(), list->visualItemRect(list->item(row)).center());
}

void Type(QWidget* editor, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(WindowOf(editor), *c);
}

void Key(QWidget* editor, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(WindowOf(editor), key, modifiers);
}

class SettingsWindowTest : public ::testing::Test {
  protected:
    SettingsWindowTest() { files.files[kDataFile] = "ABC,1,2,15,US,5.5\r\nXYZ,,,30,GB,0\r\n"; }

    SettingsEditorServices Services() {
        return {state, file, dialogs, locale, [this] { ++restarts; }};
    }

    std::vector<std::string> Shown(const frmSettings& editor) {
        std::vector<std::string> rows;
        for (int i = 0; i < editor.lstshares->count(); ++i)
            rows.push_back(editor.lstshares->item(i)->text().toStdString());
        return rows;
    }

    // Shows the editor as the active window, so that clicks and keys move its focus.
    static void Open(frmSettings& editor) {
        editor.show();
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& message : dialogs.messages) texts.push_back(message.text);
        return texts;
    }

    SharedState state;
    fakes::FakeFileSystem files;
    fakes::FakeDialogs dialogs;
    fakes::FakeLocale locale;
    ShareListFile file{files, dialogs, kDataFile};
    int restarts = 0;
};

TEST_F(SettingsWindowTest, LoadsDefaultsCountriesListAndTabOrder) {
    frmSettings editor(Services());
    EXPECT_EQ(editor.cmbcountry->currentText(), "GB");
    ASSERT_EQ(editor.cmbcountry->count(), 11);
    EXPECT_EQ(editor.cmbcountry->itemText(0), "US");
    EXPECT_EQ(editor.cmbcountry->itemText(10), "NL");
    EXPECT_EQ(editor.txtRefresh->text(), "30");
    EXPECT_EQ(editor.focusWidget(), editor.txtShare);
    // The display form, each tab a jump to the next column heading.
    EXPECT_EQ(Shown(editor),
              (std::vector<std::string>{"ABC,\t1,\t2,\t15,\tUS,\t5.5", "XYZ,\t,\t,\t30,\tGB,\t0"}));
    EXPECT_EQ(editor.listTabs->Stops(),
              (QList<int>{72, 147, 200, 266, 332}));  // at 96 dots per inch

    std::vector<QWidget*> expected = {
        editor.txtShare,  editor.cmbcountry, editor.txtRefresh, editor.txtBuy,  editor.txtSell,
        editor.lstshares, editor.Command1,   editor.Command2,   editor.cmdSave, editor.cmdCancel};
    QWidget* at = editor.txtShare;
    for (std::size_t i = 1; i < expected.size(); ++i) {
        do {
            at = at->nextInFocusChain();
        } while (!(at->focusPolicy() & Qt::TabFocus) || at->focusProxy());
        EXPECT_EQ(at, expected[i]) << i;
    }
}

TEST_F(SettingsWindowTest, EnterAddsFromAnyBoxEvenWithABadTriggerAndNoMessage) {
    frmSettings editor(Services());
    editor.show();
    editor.txtShare->setText("VOD");
    editor.txtBuy->setText("abc");
    editor.txtRefresh->setText("5");
    editor.cmbcountry->setCurrentText("ZZ");  // not one of the eleven: taken as typed
    Press(editor.txtBuy, Qt::Key_Return);
    LeaveBox(editor.txtBuy);
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(editor.List().Items().size(), 3u);
    EXPECT_EQ(editor.List().StoredEntries().back(), "VOD,abc,,5,ZZ,0");
    EXPECT_TRUE(editor.txtShare->text().isEmpty());
    EXPECT_TRUE(editor.txtBuy->text().isEmpty());
    EXPECT_EQ(editor.txtRefresh->text(), "5");
    EXPECT_EQ(editor.cmbcountry->currentText(), "ZZ");
    EXPECT_EQ(editor.focusWidget(), editor.txtShare);

    Press(editor.cmbcountry->lineEdit(), Qt::Key_Enter);  // empty share code: nothing
    EXPECT_EQ(editor.List().Items().size(), 3u);
}

TEST_F(SettingsWindowTest, EscapeDeletesTheSelectedEntry) {
    frmSettings editor(Services());
    editor.show();
    Press(editor.lstshares, Qt::Key_Escape);  // nothing selected
    EXPECT_EQ(editor.List().Items().size(), 2u);
    editor.lstshares->setCurrentRow(0);
    Press(editor.lstshares, Qt::Key_Escape);
    EXPECT_EQ(editor.List().StoredEntries(), std::vector<std::string>{"XYZ,,,30,GB,0"});
    EXPECT_TRUE(editor.isVisible());
}

TEST_F(SettingsWindowTest, LeavingATriggerBoxWithTextThatIsNoNumberWarns) {
    frmSettings editor(Services());
    editor.show();
    const struct {
        QLineEdit* box;
        const char* text;
        const char* message;
    } cases[] = {{editor.txtBuy, "abc", "Buy Trigger must be numeric!  Please amend!"},
                 {editor.txtSell, "x1", "Sell Trigger must be numeric! Please amend!"},
                 {editor.txtBuy, "", nullptr},
                 {editor.txtSell, "2.75", nullptr}};
    for (const auto& c : cases) {
        editor.txtBuy->clear();
        editor.txtSell->clear();
        editor.txtShare->setFocus();
        QCoreApplication::processEvents();
        dialogs.messages.clear();
        c.box->setText(c.text);
        LeaveBox(c.box);
        if (!c.message) {
            EXPECT_TRUE(dialogs.messages.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.text;
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.messages[0].caption, "Error");
        EXPECT_EQ(dialogs.messages[0].style, MessageStyle::Exclamation);
        EXPECT_EQ(c.box->text(), c.text);
        EXPECT_EQ(editor.focusWidget(), c.box);
    }
}

// The message is modal: the click that would have left the box is taken by it. The focus stays
// in the box and the click does nothing; the user amends the text and clicks again.
TEST_F(SettingsWindowTest, AClickThatLeavesABadTriggerShowsTheMessageAndDoesNothingElse) {
    constexpr const char* kBuy = "Buy Trigger must be numeric!  Please amend!";
    constexpr const char* kSell = "Sell Trigger must be numeric! Please amend!";
    const struct {
        const char* name;
        bool sell;
        std::function<void(frmSettings&)> click;
        bool closes;
    } cases[] = {
        {"Add", false, [](frmSettings& e) { ClickOn(e.Command1); }, false},
        {"Save", false, [](frmSettings& e) { ClickOn(e.cmdSave); }, true},
        {"Cancel", false, [](frmSettings& e) { ClickOn(e.cmdCancel); }, true},
        {"list", false, [](frmSettings& e) { ClickRow(e.lstshares, 1); }, false},
        {"close glyph", false, [](frmSettings& e) { ClickOn(e.lblClose); }, true},
        {"share code", false, [](frmSettings& e) { ClickOn(e.txtShare); }, false},
        {"Del", true, [](frmSettings& e) { ClickOn(e.Command2); }, false},
        {"Save", true, [](frmSettings& e) { ClickOn(e.cmdSave); }, true},
        {"buy box", true, [](frmSettings& e) { ClickOn(e.txtBuy); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.sell ? " from the sell box" : " from the buy box"));
        dialogs.messages.clear();
        files.replaceCalls = 0;
        restarts = 0;
        frmSettings editor(Services());
        Open(editor);
        ClickRow(editor.lstshares, 0);
        ClickOn(editor.txtShare);
        Type(&editor, "NEW");
        QLineEdit* box = c.sell ? editor.txtSell : editor.txtBuy;
        ClickOn(box);
        Type(&editor, "abc");

        c.click(editor);
        QCoreApplication::processEvents();
        EXPECT_EQ(Messages(), std::vector<std::string>{c.sell ? kSell : kBuy});
        EXPECT_EQ(dialogs.messages.at(0).caption, "Error");
        EXPECT_EQ(dialogs.messages.at(0).style, MessageStyle::Exclamation);
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(editor.focusWidget(), box);
        EXPECT_EQ(box->text(), "abc");
        EXPECT_EQ(Shown(editor).size(), 2u);
        EXPECT_EQ(editor.lstshares->currentRow(), 0);
        EXPECT_EQ(files.replaceCalls, 0);
        EXPECT_EQ(restarts, 0);

        // Amended, the same click does its work.
        box->clear();
        Type(&editor, "12.5");
        c.click(editor);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.messages.size(), 1u);
        if (c.closes)
            EXPECT_FALSE(editor.isVisible());
        else
            EXPECT_NE(editor.focusWidget(), box);
    }
}

// With the real, modal message box: the user lets the button go while the box is open and
// closes it with OK; the editor then takes clicks as before.
TEST_F(SettingsWindowTest, TheRealMessageBoxTakesTheClickAndTheEditorGoesOn) {
    QtDialogs real;
    SettingsEditorServices services{state, file, real, locale, [this] { ++restarts; }};
    frmSettings editor(services);
    Open(editor);
    ClickOn(editor.txtShare);
    Type(&editor, "NEW");
    ClickOn(editor.txtBuy);
    Type(&editor, "abc");

    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        QPoint add = editor.Command1->mapTo(&editor, editor.Command1->rect().center());
        QTest::mouseRelease(WindowOf(&editor), Qt::LeftButton, {}, add);  // blocked by the box
        box->button(QMessageBox::Ok)->click();
    });
    const QPoint add = editor.Command1->mapTo(&editor, editor.Command1->rect().center());
    QTest::mousePress(WindowOf(&editor), Qt::LeftButton, {}, add);
    EXPECT_EQ(shown, "Buy Trigger must be numeric!  Please amend!");
    QTest::mouseRelease(WindowOf(&editor), Qt::LeftButton, {}, add);
    EXPECT_EQ(editor.List().Items().size(), 2u);
    EXPECT_EQ(editor.focusWidget(), editor.txtBuy);
    EXPECT_FALSE(editor.Command1->isDown());

    editor.txtBuy->clear();
    ClickOn(editor.Command1);
    EXPECT_EQ(editor.List().StoredEntries().back(), "NEW,,,30,GB,0");
}

TEST_F(SettingsWindowTest, AfterAmendingTheClickOnAddAddsTheEntry) {
    frmSettings editor(Services());
    Open(editor);
    ClickOn(editor.txtShare);
    Type(&editor, "NEW");
    ClickOn(editor.txtBuy);
    Type(&editor, "abc");
    ClickOn(editor.Command1);
    EXPECT_EQ(editor.List().Items().size(), 2u);
    editor.txtBuy->clear();
    Type(&editor, "300.00");
    ClickOn(editor.Command1);
    EXPECT_EQ(editor.List().StoredEntries().back(), "NEW,300.00,,30,GB,0");
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(SettingsWindowTest, TabOutOfABadTriggerShowsTheMessageAndKeepsTheFocus) {
    frmSettings editor(Services());
    Open(editor);
    ClickOn(editor.txtSell);
    Type(&editor, "1,000");
    Key(&editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Sell Trigger must be numeric! Please amend!"});
    EXPECT_EQ(editor.focusWidget(), editor.txtSell);
    editor.txtSell->clear();
    Type(&editor, "1000");
    Key(&editor, Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.focusWidget(), editor.txtBuy);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(SettingsWindowTest, EnterInTheBuyBoxAddsABadTriggerWithNoMessage) {
    frmSettings editor(Services());
    Open(editor);
    ClickOn(editor.txtShare);
    Type(&editor, "NEW");
    ClickOn(editor.txtBuy);
    Type(&editor, "abc");
    Key(&editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(editor.List().StoredEntries().back(), "NEW,abc,,30,GB,0");
    EXPECT_EQ(editor.focusWidget(), editor.txtShare);
}

TEST_F(SettingsWindowTest, AddRefusesABoxHoldingACommaAndNamesIt) {
    frmSettings editor(Services());
    Open(editor);
    ClickOn(editor.txtShare);
    Type(&editor, "LARK");
    ClickOn(editor.txtBuy);
    Type(&editor, "1,000");
    Key(&editor, Qt::Key_Return);  // Enter skips the trigger check; the comma is still refused
    QCoreApplication::processEvents();
    EXPECT_EQ(Messages(),
              std::vector<std::string>{
                  "Buy Trigger must not contain a comma or a line break! Please amend!"});
    EXPECT_EQ(editor.focusWidget(), editor.txtBuy);
    EXPECT_EQ(editor.txtBuy->text(), "1,000");
    EXPECT_EQ(editor.txtShare->text(), "LARK");
    EXPECT_EQ(Shown(editor).size(), 2u);

    dialogs.messages.clear();
    editor.txtBuy->clear();
    ClickOn(editor.cmbcountry->lineEdit());
    Type(&editor, ",");
    ClickOn(editor.Command1);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Country must not contain a comma or a line break! Please amend!"});
    EXPECT_EQ(editor.focusWidget(), editor.cmbcountry);
    EXPECT_EQ(Shown(editor).size(), 2u);
}

TEST_F(SettingsWindowTest, OneSelectionAndTwoEscapesDeleteOneEntry) {
    files.files[kDataFile] = "AAA,,,30,GB,0\r\nBBB,,,30,GB,0\r\nCCC,,,30,GB,0\r\n";
    frmSettings editor(Services());
    Open(editor);
    ClickRow(editor.lstshares, 0);
    Key(&editor, Qt::Key_Escape);
    Key(&editor, Qt::Key_Escape);
    EXPECT_TRUE(editor.lstshares->selectedItems().isEmpty());
    ClickOn(editor.cmdSave);
    EXPECT_EQ(files.files[kDataFile], "BBB,,,30,GB,0\r\nCCC,,,30,GB,0\r\n");
}

TEST_F(SettingsWindowTest, AddLeavesTheSelectionSoEscapeStillDeletesTheSelectedEntry) {
    files.files[kDataFile] = "AAA,,,30,GB,0\r\nBBB,,,30,GB,0\r\nCCC,,,30,GB,0\r\n";
    frmSettings editor(Services());
    Open(editor);
    ClickRow(editor.lstshares, 1);
    ClickOn(editor.txtShare);
    Type(&editor, "NEW");
    Key(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.focusWidget(), editor.txtShare);
    Key(&editor, Qt::Key_Escape);
    EXPECT_EQ(editor.List().StoredEntries(),
              (std::vector<std::string>{"AAA,,,30,GB,0", "CCC,,,30,GB,0", "NEW,,,30,GB,0"}));
    EXPECT_EQ(Shown(editor),
              (std::vector<std::string>{"AAA,\t,\t,\t30,\tGB,\t0", "CCC,\t,\t,\t30,\tGB,\t0",
                                        "NEW,\t,\t,\t30,\tGB,\t0"}));
}

TEST_F(SettingsWindowTest, EditThenCancelLeavesTheFileAsItWas) {
    const std::string before = files.files[kDataFile];
    frmSettings editor(Services());
    editor.show();
    editor.lstshares->setCurrentRow(0);
    editor.Edit();
    EXPECT_EQ(editor.txtShare->text(), "ABC");
    EXPECT_EQ(editor.txtBuy->text(), "1");
    EXPECT_EQ(editor.txtSell->text(), "2");
    EXPECT_EQ(editor.txtRefresh->text(), "15");
    EXPECT_EQ(editor.cmbcountry->currentText(), "US");
    EXPECT_EQ(editor.lstshares->count(), 1);
    EXPECT_EQ(state.ShareFields.size(), 6u);
    editor.cmdCancel->click();
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_EQ(files.files[kDataFile], before);
    EXPECT_EQ(restarts, 0);
}

TEST_F(SettingsWindowTest, CloseGlyphClosesWithoutSaving) {
    frmSettings editor(Services());
    editor.show();
    editor.lstshares->setCurrentRow(0);
    editor.Del();
    testing::Click(editor.lblClose);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(files.replaceCalls, 0);
}

TEST_F(SettingsWindowTest, SaveRestartsTheMainControllerOrEndsTheFirstRun) {
    {
        frmSettings editor(Services());
        editor.show();
        editor.cmdSave->click();
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        EXPECT_FALSE(editor.isVisible());
    }
    state.FirstRun = kTrue;
    frmSettings editor(Services());
    editor.show();
    editor.cmdSave->click();
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(state.FirstRun, kFalse);
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(SettingsWindowTest, SaveThatCannotWriteKeepsTheEditorAndItsList) {
    frmSettings editor(Services());
    editor.show();
    editor.txtShare->setText("NEW");
    editor.Add();
    files.unwritable.insert(kDataFile);
    editor.cmdSave->click();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.lstshares->count(), 3);
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(dialogs.messages.size(), 1u);  // told by the file
}

TEST_F(SettingsWindowTest, TitleDragsOnlyWithTheLeftButtonAlone) {
    frmSettings editor(Services());
    editor.move(100, 100);
    testing::MoveHeld(editor.Label5, {40, 9}, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(editor.pos(), QPoint(100, 100));
    testing::MoveHeld(editor.Label5, {40, 9}, Qt::LeftButton);
    EXPECT_EQ(editor.pos(), QPoint(140, 109));
}

}  // namespace
}  // namespace quotelark
