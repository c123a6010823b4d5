// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small pieces of arithmetic and text that the sources, the simulation and the charts share.
#include <cstdint>
#include <string>
#include <string_view>

namespace quotelark::quoteserver {

// a / b rounded toward minus infinity (b != 0): the day of a time before 1970 too.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b);
// The weekday of a day counted from 1970-01-01 (a Thursday), before it too: 0 Monday to 6 Sunday.
int WeekdayOf(std::int64_t day);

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
// A change with its sign, in as many decimals ("+0.24", "-1.10"); no sign when it is none at
// those decimals ("0.00").
std::string SignedChange(double change, int decimals);

}  // namespace quotelark::quoteserver
