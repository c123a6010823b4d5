// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the keyed sources share: the steps before a request (a key, room in the pace), the
// reading of numbers and dates their JSON gives as numbers or as text, the log without the key.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CallPace.h"
#include "Failure.h"
#include "HttpsClient.h"
#include "QuoteSource.h"

namespace quotelark::quoteserver::keyed {

// The JSON of a body; a discarded value when it is none.
nlohmann::json ParseBody(std::string_view body);

// A number given as a JSON number or as its text ("148.79"); nothing for anything else.
std::optional<double> NumberOf(const nlohmann::json& value);

// "YYYY-MM-DD" (anything after the day ignored: "2024-11-01 16:00:00") -> days since 1970-01-01.
std::optional<std::int32_t> DayOfIsoDate(std::string_view text);

// A price as the quote page shows it: two decimals, four below 1.
std::string PriceText(double price);
// A change with its sign ("+0.24", "-1.10"), "0.00" for none.
std::string ChangeText(double change);

// Why a source is not asked now, or "" when it may be: no key, or no room in its pace for
// 'least' calls. When it may, as many calls as the pace has room for are taken, 'most' at the
// most: how many were taken.
std::string NotAskedBecause(const std::string& key, CallPace& pace, int most, int least,
                            const PaceLimits& limits, int& taken);

// Logs a failed exchange with the address's key parameters hidden and the key's text removed
// from the address and the reason.
void LogFailure(const FailureLog& log, const std::string& key, const std::string& subject,
                const std::string& url, long status, const std::string& reason);

}  // namespace quotelark::quoteserver::keyed
