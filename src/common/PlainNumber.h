// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string_view>

namespace quotelark {

// The text as a plain number: blanks or tabs around it, a sign, digits with at most one '.' and
// an exponent, nothing else and no separator of any kind. None when it is not one, also for
// the words "inf" and "nan", which are no numbers a user writes, and for a blank text.
std::optional<double> PlainNumber(std::string_view text);

}  // namespace quotelark
