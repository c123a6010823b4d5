// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every live source the gateway has, wired as the user's settings say: the chart source, the
// fallback for US shares, the keyed sources (asked only with a key), each watched for the
// status page, and the chooser that asks them in each country's order.
#include <memory>
#include <string>
#include <vector>

#include "HttpsClient.h"
#include "KeyedSources.h"
#include "LiveSources.h"
#include "SourceChooser.h"
#include "SourceState.h"
#include "SourcesSettings.h"
#include "WatchedSource.h"

namespace quotelark::quoteserver {

struct LiveAddresses {
    std::string yahoo = kYahooDataBase;
    std::string cookie = kYahooCookieBase;
    std::string nasdaq = kNasdaqBase;
    std::string finnhub = kFinnhubBase;
    std::string twelveData = kTwelveDataBase;
    std::string alphaVantage = kAlphaVantageBase;
};

// The clocks of the sources' waits, paces and rests, and the wall clock and date they read.
struct LiveClocks {
    MonotonicClock steady = SteadyNow;
    WallClock wall = UnixNow;
    DateClock today = UtcToday;
};

class LiveSourceSet {
  public:
    LiveSourceSet(HttpsClient& http, const LiveAddresses& addresses,
                  const SourcesSettings& settings, FailureLog log, LiveClocks clocks = {});

    // What the cache asks: the chooser over every source.
    QuoteSource& Sources() { return *chooser_; }
    // The chart source, for the share search and its session's state.
    YahooSource& Yahoo() { return *yahoo_; }
    SourceChooser& Chooser() { return *chooser_; }
    // Each source's last success and failure, in the order the sources are named.
    std::vector<SourceStatus> Statuses() const;
    // Each source's state in the choice (its key set or not, never the key), in the same order,
    // and which source served each share last, the most recent first.
    std::vector<ChoiceSourceState> ChoiceStates() const;
    std::vector<ServedShare> ServedShares() const;

  private:
    std::unique_ptr<YahooSource> yahoo_;
    std::unique_ptr<NasdaqSource> nasdaq_;
    std::unique_ptr<FinnhubSource> finnhub_;
    std::unique_ptr<TwelveDataSource> twelveData_;
    std::unique_ptr<AlphaVantageSource> alphaVantage_;
    std::vector<std::unique_ptr<WatchedSource>> watched_;
    std::unique_ptr<SourceChooser> chooser_;
};

}  // namespace quotelark::quoteserver
