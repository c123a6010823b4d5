// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fallback for US shares: the public quote API's info and historical answers.
#include <string>

#include "HttpsClient.h"
#include "QuoteSource.h"

namespace quotelark::quoteserver {

// The fallback's own address, where no other is given.
inline constexpr const char* kNasdaqBase = "https://api.nasdaq.com";

class NasdaqSource : public QuoteSource {
  public:
    NasdaqSource(HttpsClient& http, std::string base, FailureLog log, DateClock today = UtcToday);
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;

  private:
    HttpsClient& http_;
    std::string base_;
    FailureLog log_;
    DateClock today_;
};

}  // namespace quotelark::quoteserver
