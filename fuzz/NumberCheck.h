// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks of the price reader against the C library's reading of the same number.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzExpect.h"
#include "quotes/PriceRules.h"

namespace quotelark::fuzz {

namespace detail {

inline bool Digits(std::string_view text, std::size_t& at) {
    const std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > from;
}

// Whether the whole text is one number: sign, digits with at most one '.', and perhaps an
// exponent (E or D, sign, digits). With the exponent letter made an 'e' in 'c_form'.
inline bool WholeNumber(std::string_view text, std::string& c_form) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    bool digits = Digits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits = Digits(text, at) || digits;
    }
    if (!digits) return false;
    c_form.assign(text);
    if (at < text.size() && std::string_view("eEdD").find(text[at]) != std::string_view::npos) {
        c_form[at++] = 'e';
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!Digits(text, at)) return false;
    }
    return at == text.size();
}

}  // namespace detail

// The reader skips blanks, tabs and line feeds wherever they stand; a text that is one number
// apart from those reads as strtod reads it, out-of-range ones as infinity or 0 by their size.
inline void CheckLeadingNumber(std::string_view text) {
    const double value = LeadingNumberValue(text);
    Expect(!std::isnan(value), "a price never reads as NaN");
    const std::string kept = WithoutSkipped(text);
    Expect(LeadingNumberValue(kept) == value, "blanks, tabs and line feeds change no number");
    std::string c_form;
    if (detail::WholeNumber(kept, c_form)) {
        const double expected = std::strtod(c_form.c_str(), nullptr);
        Expect(value == expected, "a whole number reads as the C library reads it");
    }
}

}  // namespace quotelark::fuzz
