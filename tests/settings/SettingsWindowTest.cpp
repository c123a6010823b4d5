// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include <QTcpServer>
#include "FakeShareSearch.h"
#include "Fakes.h"
#include "WidgetEvents.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtShareSearch.h"
#include "settings/frmSettings.h"

namespace quotelark {
namespace {

// Drives the settings editor over a fake file system, fake dialogs, a fake locale and, for the
// suggestions, a fake search that keeps its answers until a test hands them out. Some tests send
// events or calls straight to a widget; others open the editor as the active window and click and
// type through that window, so that focus moves as it does for a user. What happened is read back
// from the editor's list and boxes, the recorded messages, the bytes of the fake file and the
// restart count. The fakes belong to the fixture and outlive each editor, which is a local of its
// test.
constexpr const char* kDataFile = "/data/quotelark.dat";

// Goes straight to the widget, whatever has the focus, so the editor need not be the active
// window. No key release follows.
void Press(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Tells the box that it lost the focus without moving the focus anywhere, then runs the event loop
// so that work the box's handler has queued is done before the test looks.
void LeaveBox(QWidget* box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
    QCoreApplication::processEvents();
}

// Input as the window system delivers it: to the editor's window, which passes it on to the
// widget under the pointer or with the focus, moving the focus on a click.
QWindow* WindowOf(QWidget* widget) { return widget->window()->windowHandle(); }

// The point is in the widget's own coordinates and (-1, -1), which lies outside any widget, stands
// for its centre. The click is sent to the window, hence the mapping. The window must have been
// shown, since it has no handle before.
void ClickOn(QWidget* widget, QPoint at = {-1, -1}) {
    if (at == QPoint(-1, -1)) at = widget->rect().center();
    QTest::mouseClick(WindowOf(widget), Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
}

// Item rectangles are measured in the list's viewport, not in its frame, so the click is aimed
// through the viewport. The row must exist and be scrolled into view.
void ClickRow(QListWidget* list, int row) {
    ClickOn(list->viewport(), list->visualItemRect(list->item(row)).center());
}

// The text lands in whichever widget has the focus; the argument serves to find the window, so
// click the wanted box first. Each char is sent as one key, which suits plain ASCII.
void Type(QWidget* editor, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(WindowOf(editor), *c);
}

// For keys that are not text, such as Tab or Escape; they too go to the widget with the focus.
void Key(QWidget* editor, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(WindowOf(editor), key, modifiers);
}

// Each test gets a fresh fixture and builds its own editor on it. The editor reads the list from
// the file while it is constructed, so a test that wants other entries sets the bytes first.
class SettingsWindowTest : public ::testing::Test {
  protected:
    // The fields are share code, buy trigger, sell trigger, refresh time, country and a sixth
    // value that has no box in the editor. The second entry leaves both triggers empty, which is
    // allowed.
    SettingsWindowTest() { files.files[kDataFile] = "ABC,1,2,15,US,5.5\r\nXYZ,,,30,GB,0\r\n"; }

    // The editor works on the fixture's own state, so a test can set a flag before and read it
    // after. The restart of the main controller is replaced by a count.
    SettingsEditorServices Services() {
        return {state, file, dialogs, locale, [this] { ++restarts; }};
    }

    // Reads the rows as displayed, with a tab after each comma. The form without tabs comes from
    // List().StoredEntries().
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
        // A failed assertion here returns from this helper, not from the test, which goes on with
        // a window that may not take focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    }

    // Texts alone, for comparing a whole run of messages at once; caption and style are read from
    // dialogs.messages.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& message : dialogs.messages) texts.push_back(message.text);
        return texts;
    }

    SharedState state;
    fakes::FakeFileSystem files;
    fakes::FakeDialogs dialogs;
    fakes::FakeLocale locale;
    // Built from files and dialogs, so it must stay declared after them: members are initialised
    // in the order of declaration.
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
    // The editor is not shown here. focusWidget() still answers, as it gives the child that would
    // take the focus once the window is active.
    EXPECT_EQ(editor.focusWidget(), editor.txtShare);
    // The display form, each tab a jump to the next column heading.
    EXPECT_EQ(Shown(editor),
              (std::vector<std::string>{"ABC,\t1,\t2,\t15,\tUS,\t5.5", "XYZ,\t,\t,\t30,\tGB,\t0"}));
    EXPECT_EQ(editor.listTabs->Stops(),
              (QList<int>{72, 147, 200, 266, 332}));  // at 96 dots per inch

    // The order in which Tab must visit the controls, starting from the share code box.
    std::vector<QWidget*> expected = {
        editor.txtShare,  editor.cmbcountry, editor.txtRefresh, editor.txtBuy,  editor.txtSell,
        editor.lstshares, editor.Command1,   editor.Command2,   editor.cmdSave, editor.cmdCancel};
    QWidget* at = editor.txtShare;
    for (std::size_t i = 1; i < expected.size(); ++i) {
        // The focus chain also links widgets that Tab passes over, such as labels, and inner parts
        // that hand their focus on, such as the line edit of the editable country box. Both kinds
        // are skipped until the next real tab stop.
        do {
            at = at->nextInFocusChain();
        } while (!(at->focusPolicy() & Qt::TabFocus) || at->focusProxy());
        EXPECT_EQ(at, expected[i]) << i;
    }
}

// Whether the box shows the whole text at once: with the cursor at the end the text has not
// scrolled, so the end stands as far from the start as the text is wide. The box works out its
// scrolling as it paints.
bool ShowsWhole(QLineEdit* box, const QString& text) {
    // The order matters: place the cursor, paint through grab() so that the scrolling is brought
    // up to date, then read where the cursor stands. Without the paint the position could be that
    // of the earlier scrolling.
    auto cursorAt = [box](int position) {
        box->setCursorPosition(position);
        box->grab();
        return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    box->setText(text);
    const int start = cursorAt(0);
    const int end = cursorAt(static_cast<int>(text.size()));
    // A text 50 pixels wide in a box with room for 40 scrolls, so its end stands about 40 from its
    // start, and 40 >= 49 fails. The one pixel taken off allows for rounding.
    return end - start >= box->fontMetrics().horizontalAdvance(text) - 1;
}

TEST_F(SettingsWindowTest, BoxesListAndLabelsHoldTheirTextsInTheLaidOutPlaces) {
    frmSettings editor(Services());
    // Showing the editor and running the events settles fonts and layout, on which the sizes
    // measured below depend.
    editor.show();
    QCoreApplication::processEvents();
    // The places as laid out in twips, at 96 dots per inch.
    EXPECT_EQ(editor.txtShare->geometry(), QRect(102, 21, 53, 20));
    EXPECT_EQ(editor.txtBuy->geometry(), QRect(284, 92, 59, 20));
    EXPECT_EQ(editor.txtRefresh->geometry(), QRect(100, 76, 33, 20));
    EXPECT_EQ(editor.lstshares->geometry(), QRect(15, 146, 319, 68));

    // The longest texts each box is expected to hold, beside ordinary ones.
    const struct {
        QLineEdit* box;
        QStringList texts;
    } boxes[] = {
        {editor.txtShare, {"BTC-USD", "ABCDEFGHIJ", "1234567890", "VOD.L"}},
        {editor.txtBuy, {"99999.99", "152.40"}},
        {editor.txtSell, {"99999.99"}},
        {editor.txtRefresh, {"999", "30"}},
    };
    for (const auto& c : boxes) {
        // Keeps the fit from being reached by shrinking the font until nothing can be read.
        EXPECT_GE(QFontInfo(c.box->font()).pixelSize(), 8);
        for (const QString& text : c.texts)
            EXPECT_TRUE(ShowsWhole(c.box, text)) << text.toStdString();
    }

    // Whole rows of one height, at least three, each as high as its text at least.
    const int row = editor.lstshares->visualItemRect(editor.lstshares->item(0)).height();
    const int height = editor.lstshares->viewport()->height();
    EXPECT_GE(row, editor.lstshares->fontMetrics().height());
    // No row may be cut at the bottom edge: rows of 16 in a viewport of 48 leave no remainder,
    // while a viewport of 50 would show 2 pixels of a fourth row.
    EXPECT_EQ(height % row, 0) << height << " for rows of " << row;
    EXPECT_GE(height / row, kListRows);

    // Every label shows its text whole, where it was laid out.
    const QList<QLabel*> labels = editor.Frame1->findChildren<QLabel*>();
    // Stops on another count, so that adding or removing a label in the frame is noticed here and
    // its place gets checked.
    ASSERT_EQ(labels.size(), 12);
    for (QLabel* label : labels) {
        const QRect inside = label->contentsRect();
        // Measures the text with the label's own alignment and wrapping inside its own width. A
        // wrapped text may then pass on width and still fail on height, so both are compared.
        const QRect needed = label->fontMetrics().boundingRect(
            inside, int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0),
            label->text());
        EXPECT_LE(needed.width(), inside.width()) << label->text().toStdString();
        EXPECT_LE(needed.height(), inside.height()) << label->text().toStdString();
    }
    // Matches the whole text, which keeps "Refresh" apart from "Refresh time". An unknown text
    // gives an empty rectangle, and the comparison then fails.
    const auto place = [&](const char* text) {
        for (QLabel* label : labels)
            if (label->text() == QString::fromLatin1(text)) return label->geometry();
        return QRect();
    };
    EXPECT_EQ(place("mins"), QRect(135, 74, 27, 17));
    EXPECT_EQ(place("Refresh time"), QRect(12, 75, 87, 26));
    EXPECT_EQ(place("Refresh"), QRect(224, 129, 67, 16));
}

TEST_F(SettingsWindowTest, EnterAddsFromAnyBoxEvenWithABadTriggerAndNoMessage) {
    frmSettings editor(Services());
    editor.show();
    editor.txtShare->setText("VOD");
    editor.txtBuy->setText("abc");
    editor.txtRefresh->setText("5");
    editor.cmbcountry->setCurrentText("ZZ");  // not one of the eleven: taken as typed
    Press(editor.txtBuy, Qt::Key_Return);
    // Adding has already emptied the buy box, so losing the focus finds no bad text and gives no
    // warning.
    LeaveBox(editor.txtBuy);
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(editor.List().Items().size(), 3u);
    // The trigger is stored as typed, the empty sell box gives an empty field, and a new entry
    // gets 0 as its sixth field.
    EXPECT_EQ(editor.List().StoredEntries().back(), "VOD,abc,,5,ZZ,0");
    EXPECT_TRUE(editor.txtShare->text().isEmpty());
    EXPECT_TRUE(editor.txtBuy->text().isEmpty());
    // Refresh time and country stay for the next entry, while the share code and the triggers are
    // emptied.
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
    // A plain QDialog closes on Escape. Here the key means delete, so the editor must take it
    // before the dialog's own handling.
    EXPECT_TRUE(editor.isVisible());
}

TEST_F(SettingsWindowTest, LeavingATriggerBoxWithTextThatIsNoNumberWarns) {
    frmSettings editor(Services());
    editor.show();
    // A null message marks a text that must pass. An empty box passes because a trigger is
    // optional.
    const struct {
        QLineEdit* box;
        const char* text;
        const char* message;
    } cases[] = {{editor.txtBuy, "abc", "Buy Trigger must be numeric!  Please amend!"},
                 {editor.txtSell, "x1", "Sell Trigger must be numeric! Please amend!"},
                 {editor.txtBuy, "", nullptr},
                 {editor.txtSell, "2.75", nullptr}};
    for (const auto& c : cases) {
        // Both boxes are emptied before the focus moves, so that a bad text left by the previous
        // case cannot warn again; the record of messages is cleared after that for the same
        // reason.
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
        // The focus was put in the share code box above and LeaveBox moved nothing, so it is the
        // editor that brought it back to the faulty box.
        EXPECT_EQ(editor.focusWidget(), c.box);
    }
}

// The message is modal: the click that would have left the box is taken by it. The focus stays
// in the box and the click does nothing; the user amends the text and clicks again.
TEST_F(SettingsWindowTest, AClickThatLeavesABadTriggerShowsTheMessageAndDoesNothingElse) {
    // The two texts differ in more than the first word: two spaces stand before "Please" for the
    // buy trigger, one for the sell trigger. The comparison is exact.
    constexpr const char* kBuy = "Buy Trigger must be numeric!  Please amend!";
    constexpr const char* kSell = "Sell Trigger must be numeric! Please amend!";
    // Each case names a target to click, the trigger box being left, and whether that click closes
    // the editor once the trigger is good. The targets include plain widgets as well as buttons,
    // since the check must hold wherever the click lands.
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
        // The fixture is shared by the cases, so its records are reset for each. The file needs no
        // reset: the share code is typed but not added before Save, so Save writes the same two
        // entries back.
        dialogs.messages.clear();
        files.replaceCalls = 0;
        restarts = 0;
        frmSettings editor(Services());
        Open(editor);
        // Row 0 is selected and a share code typed, so that a click wrongly let through would
        // show: Add would make three entries, Del would leave one, and the click on the list would
        // move the current row to 1.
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
        // Still two entries, so neither Add nor Del got the click; the unchanged current row below
        // says the same for the list, and the two zero counts for Save.
        EXPECT_EQ(Shown(editor).size(), 2u);
        EXPECT_EQ(editor.lstshares->currentRow(), 0);
        EXPECT_EQ(files.replaceCalls, 0);
        EXPECT_EQ(restarts, 0);

        // Amended, the same click does its work.
        box->clear();
        Type(&editor, "12.5");
        c.click(editor);
        QCoreApplication::processEvents();
        // The count is still that of the first click, so the amended trigger raised no second
        // message.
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
    // Only the editor gets the real dialogs; the list file keeps the fake ones it was built with.
    QtDialogs real;
    SettingsEditorServices services{state, file, real, locale, [this] { ++restarts; }};
    frmSettings editor(services);
    Open(editor);
    ClickOn(editor.txtShare);
    Type(&editor, "NEW");
    ClickOn(editor.txtBuy);
    Type(&editor, "abc");

    QString shown;
    // Has to be queued before the press. The message box runs its own event loop inside the press,
    // and this timer fires in that loop to close it; otherwise the press would not return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Copied while the box is open, as the box is gone by the time the test compares it.
        shown = box->text();
        QPoint add = editor.Command1->mapTo(&editor, editor.Command1->rect().center());
        QTest::mouseRelease(WindowOf(&editor), Qt::LeftButton, {}, add);  // blocked by the box
        box->button(QMessageBox::Ok)->click();
    });
    const QPoint add = editor.Command1->mapTo(&editor, editor.Command1->rect().center());
    // Returns after the message box has been closed, so the text captured by the timer is ready on
    // the next line.
    QTest::mousePress(WindowOf(&editor), Qt::LeftButton, {}, add);
    EXPECT_EQ(shown, "Buy Trigger must be numeric!  Please amend!");
    // The release the user made went to the blocked window, so another is sent now. It must not
    // complete a click on Add: no entry is added and the button is not left looking pressed.
    QTest::mouseRelease(WindowOf(&editor), Qt::LeftButton, {}, add);
    EXPECT_EQ(editor.List().Items().size(), 2u);
    EXPECT_EQ(editor.focusWidget(), editor.txtBuy);
    EXPECT_FALSE(editor.Command1->isDown());

    editor.txtBuy->clear();
    ClickOn(editor.Command1);
    // With the trigger emptied the click adds, and the share code typed before the message is
    // still there to be used.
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
    // The refused click left the list alone; the same button adds once the trigger has been
    // amended.
    EXPECT_EQ(editor.List().Items().size(), 2u);
    editor.txtBuy->clear();
    Type(&editor, "300.00");
    ClickOn(editor.Command1);
    // The trigger keeps its two decimals: it is stored as the text that was typed, not as a number
    // written out again.
    EXPECT_EQ(editor.List().StoredEntries().back(), "NEW,300.00,,30,GB,0");
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(SettingsWindowTest, TabOutOfABadTriggerShowsTheMessageAndKeepsTheFocus) {
    frmSettings editor(Services());
    Open(editor);
    ClickOn(editor.txtSell);
    // A thousands separator makes the text no number, so 1,000 is refused where 1000 below is
    // accepted.
    Type(&editor, "1,000");
    Key(&editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Sell Trigger must be numeric! Please amend!"});
    EXPECT_EQ(editor.focusWidget(), editor.txtSell);
    editor.txtSell->clear();
    Type(&editor, "1000");
    // Shift+Tab goes one step back in the tab order, from the sell box to the buy box, which shows
    // that a good trigger lets the focus go.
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
    // Unlike the test that sends Enter straight to the box, this one has real focus: adding moves
    // it to the share code box, and leaving the buy box that way must not warn either.
    Key(&editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(editor.List().StoredEntries().back(), "NEW,abc,,30,GB,0");
    EXPECT_EQ(editor.focusWidget(), editor.txtShare);
}

// The comma separates the fields of a stored entry. LARK with a buy trigger of 1,000 would be
// stored as LARK,1,000,,30,GB,0, which reads back as seven fields instead of six, with all after
// the 1 shifted by one.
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
    // A refused entry leaves the boxes filled, so the user corrects one box and need not type the
    // rest again.
    EXPECT_EQ(editor.txtShare->text(), "LARK");
    EXPECT_EQ(Shown(editor).size(), 2u);

    dialogs.messages.clear();
    // Emptied before the click on the country box, as leaving a bad trigger would bring up the
    // other message and take the click.
    editor.txtBuy->clear();
    ClickOn(editor.cmbcountry->lineEdit());
    Type(&editor, ",");
    ClickOn(editor.Command1);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Country must not contain a comma or a line break! Please amend!"});
    // The line edit passes its focus to the combo box, so it is the combo box that is reported.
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
    // The deletion leaves no row selected. Were the selection to pass to the next row, the second
    // Escape would delete BBB as well.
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
    // The focus is not in the list when Escape is pressed; the key still acts on the list's
    // selection.
    EXPECT_EQ(editor.focusWidget(), editor.txtShare);
    Key(&editor, Qt::Key_Escape);
    // BBB was selected before NEW was appended, and it is BBB that goes. Had Add selected its new
    // row, Escape would have deleted NEW.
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
    // Edit takes the selected entry out of the list and puts its fields into the boxes, so one row
    // remains. Cancelling now must not lose the entry, which is why the file is compared with its
    // earlier bytes.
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
    // The deletion was made in the editor's list alone; with no replace call it has not reached
    // the file.
    EXPECT_EQ(files.replaceCalls, 0);
}

// Save has two endings. Normally it restarts the main controller; on the first run it clears the
// flag instead, so the count stays at 1 after the second save.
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
    // Made unwritable after the editor has loaded its list, so that it is the save that fails. The
    // editor must stay open, since the added entry exists nowhere else.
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
    // Holding a second button stops the drag, so the window stays where it was. With the left
    // button alone it moves by the offset: 100 + 40 = 140 and 100 + 9 = 109.
    testing::MoveHeld(editor.Label5, {40, 9}, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(editor.pos(), QPoint(100, 100));
    testing::MoveHeld(editor.Label5, {40, 9}, Qt::LeftButton);
    EXPECT_EQ(editor.pos(), QPoint(140, 109));
}

using fakes::FakeShareSearch;

// In order: share code, country, name and exchange. The CH of the third is there for the test of a
// country that the country box does not list.
const std::vector<ShareSuggestion> kLarkShares = {
    {"LARK", "GB", "Lark Aerospace plc", "LSE"},
    {"LARKW", "US", "Lark Aerospace Warrants", "NYSE"},
    {"LARK.F", "CH", "Lark Aerospace AG", "SIX"},
};

// Hides the base fixture's Services with one that also hands over the fake search. The tests of
// the base fixture leave the search unset unless they set one themselves.
class SuggestionsTest : public SettingsWindowTest {
  protected:
    SettingsEditorServices Services() {
        SettingsEditorServices services = SettingsWindowTest::Services();
        services.search = &search;
        return services;
    }

    // Types into the share code box and waits until the pause has ended with a search.
    void TypeAndAwaitSearch(frmSettings& editor, const char* text) {
        // Counted before typing, so that the wait is for a new question and not for one asked
        // earlier. The share code box must have the focus and end up with at least two characters,
        // as fewer ask nothing.
        const std::size_t before = search.asked.size();
        Type(&editor, text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return search.asked.size() > before; }, 5000));
    }

    static std::vector<std::string> Lines(const frmSettings& editor) {
        std::vector<std::string> lines;
        for (int i = 0; i < editor.suggestions->count(); ++i)
            lines.push_back(editor.suggestions->item(i)->text().toStdString());
        return lines;
    }

    FakeShareSearch search;
};

TEST_F(SuggestionsTest, TypingAndPausingShowsTheSuggestionsAndArrowsWithEnterChoose) {
    frmSettings editor(Services());
    Open(editor);
    TypeAndAwaitSearch(editor, "lar");
    EXPECT_EQ(search.asked, (std::vector<std::string>{"lar"}));
    // The question has been asked but not answered. The fake keeps the callback in answers, and
    // the test decides when to call it.
    EXPECT_FALSE(editor.suggestions->isVisible());
    search.answers.back()({kLarkShares});
    ASSERT_TRUE(editor.suggestions->isVisible());
    EXPECT_EQ(Lines(editor),
              (std::vector<std::string>{"LARK \u2014 Lark Aerospace plc \u2014 LSE (GB)",
                                        "LARKW \u2014 Lark Aerospace Warrants \u2014 NYSE (US)",
                                        "LARK.F \u2014 Lark Aerospace AG \u2014 SIX (CH)"}));
    // Under the box, and the typing stays in the box.
    EXPECT_EQ(editor.suggestions->geometry().top(),
              editor.txtShare->mapTo(&editor, QPoint(0, editor.txtShare->height())).y());
    EXPECT_EQ(editor.focusWidget(), editor.txtShare);

    // The list opens with no row chosen: the first Down goes to LARK and the second to LARKW.
    Key(&editor, Qt::Key_Down);
    Key(&editor, Qt::Key_Down);
    Key(&editor, Qt::Key_Return);
    EXPECT_FALSE(editor.suggestions->isVisible());
    EXPECT_EQ(editor.txtShare->text(), "LARKW");
    EXPECT_EQ(editor.cmbcountry->currentText(), "US");
    EXPECT_EQ(editor.List().Items().size(), 2u);  // Enter chose; it added nothing
    // Then Enter adds as always, and the chosen code put in no new search.
    Key(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.List().StoredEntries().back(), "LARKW,,,30,US,0");
    // Choosing sets the text of the share code box, and that change must not count as typing, or
    // the list would come up again for the chosen code.
    EXPECT_EQ(search.asked.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SuggestionsTest, AClickChoosesAndACountryOutsideTheListIsTakenAsTyped) {
    frmSettings editor(Services());
    Open(editor);
    TypeAndAwaitSearch(editor, "lark");
    search.answers.back()({kLarkShares});
    ASSERT_TRUE(editor.suggestions->isVisible());
    ClickRow(editor.suggestions, 2);
    EXPECT_FALSE(editor.suggestions->isVisible());
    EXPECT_EQ(editor.txtShare->text(), "LARK.F");
    EXPECT_EQ(editor.cmbcountry->currentText(), "CH");
    // The country is put in as text; no item is added to the eleven.
    EXPECT_EQ(editor.cmbcountry->count(), 11);
    EXPECT_EQ(editor.focusWidget(), editor.txtShare);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SuggestionsTest, EscapeClosesAndTypingOnClosesAndAsksAgain) {
    frmSettings editor(Services());
    Open(editor);
    // Gives Escape an entry it could delete, so that the check below can tell closing the
    // suggestions from deleting.
    editor.lstshares->setCurrentRow(0);
    editor.txtShare->setFocus();
    TypeAndAwaitSearch(editor, "la");
    search.answers.back()({kLarkShares});
    ASSERT_TRUE(editor.suggestions->isVisible());
    Key(&editor, Qt::Key_Escape);
    EXPECT_FALSE(editor.suggestions->isVisible());
    EXPECT_EQ(editor.List().Items().size(), 2u);  // this Escape deleted no entry
    EXPECT_EQ(editor.txtShare->text(), "la");

    // Back to the same text: its answer again, with no second search.
    Type(&editor, "r");
    Key(&editor, Qt::Key_Backspace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.suggestions->isVisible(); }, 5000));
    EXPECT_EQ(search.asked.size(), 1u);

    // The list is open again at this point; typing on closes it at once, and it stays closed while
    // the new question has no answer.
    TypeAndAwaitSearch(editor, "r");
    EXPECT_FALSE(editor.suggestions->isVisible());
    EXPECT_EQ(search.asked.back(), "lar");
    // With the list closed, Escape deletes the selected entry as always.
    Key(&editor, Qt::Key_Escape);
    EXPECT_EQ(editor.List().Items().size(), 1u);
}

TEST_F(SuggestionsTest, AStaleAnswerIsDroppedAndOneCharacterAsksNothing) {
    frmSettings editor(Services());
    Open(editor);
    TypeAndAwaitSearch(editor, "sp");
    Type(&editor, "r");
    // The answer for "sp" comes while the box holds "spr": nothing shows.
    search.answers.back()({kLarkShares});
    EXPECT_FALSE(editor.suggestions->isVisible());
    // Both questions are now on record, the one for "sp" in front and the one for "spr" at the
    // back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.asked.size() == 2; }, 5000));
    search.answers.front()({kLarkShares});  // the older question's answer, late
    EXPECT_FALSE(editor.suggestions->isVisible());
    // The answer to the latest question is the one that shows, even though the older one came in
    // between.
    search.answers.back()({{{"SPRK", "GB", "Sparkle plc", "LSE"}}});
    EXPECT_EQ(Lines(editor), (std::vector<std::string>{"SPRK \u2014 Sparkle plc \u2014 LSE (GB)"}));

    // A single character: the list closes and nothing is asked, however long the wait.
    editor.txtShare->clear();
    Type(&editor, "s");
    EXPECT_FALSE(editor.suggestions->isVisible());
    QTimer pauses;  // two pauses and more
    pauses.setSingleShot(true);
    pauses.start(3 * kSuggestionPauseMs);
    // Waits in the event loop, so that a pause timer of the editor could run out and ask if it
    // were wrongly started. Merely sleeping would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pauses.isActive(); }, 5000));
    EXPECT_EQ(search.asked.size(), 2u);
}

TEST_F(SuggestionsTest, TheEditorGoneAnswersNothingAndLeavingTheBoxCloses) {
    {
        frmSettings editor(Services());
        Open(editor);
        TypeAndAwaitSearch(editor, "lar");
        search.answers.back()({kLarkShares});
        ASSERT_TRUE(editor.suggestions->isVisible());
        // Tab leaves the share code box as usual, and the open list must not hold it back.
        Key(&editor, Qt::Key_Tab);
        EXPECT_FALSE(editor.suggestions->isVisible());
        EXPECT_NE(editor.focusWidget(), editor.txtShare);
    }
    // Checked after the block, when the editor has been destroyed. At least one, because a cancel
    // may also come earlier.
    EXPECT_GE(search.cancels, 1);
}

// Without a gateway: no list, no message, and the editor works on as before.
TEST_F(SettingsWindowTest, NoGatewayMeansNoSuggestionsAndNoMessage) {
    // Port 0 lets the system pick a free port. The number is read while the server listens, and
    // closing it then leaves an address at which connections are refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    QtShareSearch real("http://127.0.0.1:" + std::to_string(closed.serverPort()));
    closed.close();
    // Passes the real search's answers on, and counts them.
    struct Counting : ShareSearch {
        explicit Counting(ShareSearch& inner) : inner(inner) {}
        void Find(const std::string& text, Answer answer) override {
            inner.Find(text, [this, answer](Result result) {
                ++answered;
                answer(std::move(result));
            });
        }
        void Cancel() override { inner.Cancel(); }
        ShareSearch& inner;
        int answered = 0;
    } counting(real);
    SettingsEditorServices services = Services();
    services.search = &counting;
    frmSettings editor(services);
    Open(editor);
    Type(&editor, "lar");
    // Waits until the failed search has been answered; without the wait, a hidden list would
    // merely mean that no answer had come yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counting.answered == 1; }, 10000));
    EXPECT_FALSE(editor.suggestions->isVisible());
    EXPECT_TRUE(dialogs.messages.empty());
    // With no list open, Enter goes to Add as it does in an editor without suggestions.
    Key(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.List().StoredEntries().back(), "lar,,,30,GB,0");
}

}  // namespace
}  // namespace quotelark
