// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes: icon, caption, text and the OK button.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/qt/QtDialogs.h"

namespace quotelark {
namespace {

// Opens real message boxes and looks at them while they are open. ShowAndRead queues a timer and
// then calls Message; the timer fires while the box is up, copies its fields into a Seen and
// presses OK, which lets Message return. The tests compare that copy, as the box itself is no
// longer at hand by then.
struct Seen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
};

// Shows the message and reads the open box before pressing its OK button.
Seen ShowAndRead(const std::string& text, const std::string& caption, MessageStyle style) {
    Seen seen;
    // Queued before the call to Message, which holds this thread until the box is closed;
    // afterwards it would be too late.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no box open the defaults stay, and an empty title or NoIcon then fails the
        // comparisons.
        if (!box) return;
        seen = {box->icon(), box->windowTitle(), box->text(), box->textFormat(),
                box->standardButtons()};
        box->button(QMessageBox::Ok)->click();
    });
    QtDialogs().Message(text, caption, style);
    return seen;
}

TEST(QtDialogsTest, ShowsTheStylesIconTheCaptionAndAnOkButton) {
    const struct {
        MessageStyle style;
        QMessageBox::Icon icon;
    } cases[] = {{MessageStyle::Critical, QMessageBox::Critical},
                 {MessageStyle::Exclamation, QMessageBox::Warning}};
    for (const auto& c : cases) {
        Seen seen = ShowAndRead("Cannot open data file", "Quotelark", c.style);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.title, "Quotelark");
        EXPECT_EQ(seen.text, "Cannot open data file");
        EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    }
}

TEST(QtDialogsTest, TextIsShownAsPlainTextWithItsBlanks) {
    // Read as rich text, the two blanks would run together and the bold tags would vanish. Seen
    // starts with AutoText, so the format check below cannot pass by default.
    const std::string text = "No Share data to track.  Add <b>share</b> data";
    Seen seen = ShowAndRead(text, "Error - No share data", MessageStyle::Critical);
    EXPECT_EQ(seen.text.toStdString(), text);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.title, "Error - No share data");
}

}  // namespace
}  // namespace quotelark
