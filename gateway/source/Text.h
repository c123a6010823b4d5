// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small pieces of arithmetic and text that the sources, the simulation and the charts share.
#include <cstdint>
#include <string>
#include <string_view>

namespace quotelark::quoteserver {

// a / b rounded toward minus infinity (b != 0): the day of a time before 1970 too.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b);

// The text in capitals, byte by byte (ASCII letters only).
std::string UpperCase(std::string text);

// Whether two texts are the same but for the case of their letters: header names, host names.
bool SameButCase(std::string_view a, std::string_view b);

// A length of time as the pages and the log write it: "45 s" below two minutes, "12 min" below
// an hour, then "3 h 05 min". Negative lengths are written as 0 s.
std::string DurationText(std::int64_t seconds);

// A price with the given number of decimals (2 when negative), with no thousands separator:
// "1234.50".
std::string FormatPrice(double price, int decimals = 2);

}  // namespace quotelark::quoteserver
