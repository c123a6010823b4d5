// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quotelark {

enum class MessageStyle { Critical = 16, Exclamation = 48 };

// Modal message boxes with an OK button.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Returns when the user has closed the box.
    virtual void Message(const std::string& text, const std::string& caption,
                         MessageStyle style) = 0;
};

}  // namespace quotelark
