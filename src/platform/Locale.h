// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quotelark {

// The user's number and time conventions.
class Locale {
  public:
    virtual ~Locale() = default;
    // Strict: true only when the text, apart from leading and trailing blanks, is as a whole a
    // number as the user's locale writes numbers (sign, group separators, decimal separator,
    // exponent). The empty text is not a number.
    virtual bool ParseNumber(const std::string& text, double& value) = 0;
    // The separator between hours and minutes, ":" in most settings.
    virtual std::string TimeSeparator() = 0;
};

}  // namespace quotelark
