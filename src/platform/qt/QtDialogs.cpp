// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtDialogs.h"

namespace quotelark {

QMessageBox::Icon MessageIcon(MessageStyle style) {
    switch (style) {
        case MessageStyle::Critical:
            return QMessageBox::Critical;
        case MessageStyle::Exclamation:
            return QMessageBox::Warning;
    }
    return QMessageBox::NoIcon;
}

void QtDialogs::Message(const std::string& text, const std::string& caption, MessageStyle style) {
    // The texts are the system's 8-bit form; they are shown as plain text, never as markup.
    QMessageBox box(MessageIcon(style), QString::fromLocal8Bit(caption),
                    QString::fromLocal8Bit(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace quotelark
