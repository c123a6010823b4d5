// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QMessageBox>

#include "platform/Dialogs.h"

namespace quotelark {

// Modal message boxes through QMessageBox, with an OK button.
class QtDialogs : public Dialogs {
  public:
    void Message(const std::string& text, const std::string& caption, MessageStyle style) override;
};

// The box's icon for a message style: Critical the critical icon, Exclamation the warning icon.
QMessageBox::Icon MessageIcon(MessageStyle style);

}  // namespace quotelark
