// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/ProgramFiles.h"
#include "platform/Clock.h"
#include "platform/Locale.h"

namespace quotelark {

// The leading number of a text: blanks, tabs and line feeds are skipped wherever they stand;
// then a sign, digits with at most one '.', and an exponent (E or D, sign, digits) are read up
// to the first character that does not fit. 0 when no digit was read. Never fails.
double LeadingNumberValue(std::string_view text);

// Whether the stored price is to be replaced by the new one before the movement test: it is
// not, as a whole, a number as the user's locale writes numbers, or it is zero.
bool NeedsFirstPrice(const std::string& storedPrice, Locale& locale);

// The movement icon: the stored and the new price compared as texts, character by character.
const char* MovementIcon(const std::string& storedPrice, const std::string& newPrice);

// The alert icons to load after the movement icon, buy before sell (the last one shows).
std::vector<const char*> AlertIcons(const std::string& buyTrigger, const std::string& sellTrigger,
                                    const std::string& newPrice);

// The price as it is kept in a share entry: commas, CRs and LFs taken out, so that the entry
// keeps its six fields and the data file its lines.
std::string StoredPriceForm(std::string_view price);

// "hh:mm", the hours and minutes joined by the locale's separator.
std::string HoursMinutes(TimeOfDay time, const std::string& timeSeparator);

// "price - (code) - Updated hh:mm", the hours and minutes joined by the locale's separator.
std::string UpdatedTip(const std::string& price, const std::string& shareCode, TimeOfDay time,
                       const std::string& timeSeparator);

}  // namespace quotelark
