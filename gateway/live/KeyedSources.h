// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sources that want a key of the user's own: each has a free tier, paced here to its
// limits. Each takes the key as its service wants it (a header where it takes one), and none
// writes the key into a log line or an answer's reason.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CallPace.h"
#include "HttpsClient.h"
#include "KeyedJson.h"
#include "QuoteSource.h"

namespace quotelark::quoteserver {

// The services' own addresses, where no others are given.
inline constexpr const char* kFinnhubBase = "https://finnhub.io";
inline constexpr const char* kTwelveDataBase = "https://api.twelvedata.com";
inline constexpr const char* kAlphaVantageBase = "https://www.alphavantage.co";

// The free tiers' limits.
inline constexpr PaceLimits kFinnhubPace{60, 0};
inline constexpr PaceLimits kTwelveDataPace{8, 800};
inline constexpr PaceLimits kAlphaVantagePace{0, 25};

struct KeyedSourceSettings {
    std::string base;
    std::string key;  // "" when the user gave none: the source answers Failed without asking
    PaceLimits pace;
};

// The daily closes a keyed source got for each share, kept an hour: they change once a day, so
// a share asked every minute costs its source one call a minute, not two.
class KeptCloses {
  public:
    static constexpr std::chrono::hours kLife{1};
    static constexpr std::size_t kMaxShares = 1000;  // past it, the oldest go first

    explicit KeptCloses(MonotonicClock clock) : clock_(std::move(clock)) {}
    // The closes kept for the share, if they are younger than kLife.
    std::optional<std::vector<DatedClose>> Find(const std::string& share);
    void Keep(const std::string& share, std::vector<DatedClose> closes);

  private:
    struct Kept {
        std::chrono::steady_clock::time_point at;
        std::vector<DatedClose> closes;
    };
    MonotonicClock clock_;
    std::mutex mutex_;
    std::map<std::string, Kept> kept_;
};

// The text with every occurrence of the key written as "...", for the log and the page.
std::string WithoutKey(std::string text, const std::string& key);

// What the three keyed sources share: the key, the pace, the closes kept, and the steps around
// their requests that are the same for each (the failure logged without the key, the closes
// asked, logged when they fail and kept when they come).
class KeyedSource : public QuoteSource {
  public:
    KeyedSource(HttpsClient& http, KeyedSourceSettings settings, FailureLog log,
                MonotonicClock clock = SteadyNow);
    bool HasKey() const { return !settings_.key.empty(); }
    PaceUse Use() { return pace_.Use(); }

  protected:
    // The closes kept for the share when closes are asked for; nothing otherwise.
    std::optional<std::vector<DatedClose>> KeptFor(const std::string& share, bool withHistory);
    // Why the source is not asked now ("" when it may be): no key, or no room in its pace for
    // the calls it takes (two when the closes must be asked too).
    std::string NotAskedNow(bool withHistory, bool closesKept);
    // The same for a request that costs as many calls as the pace has room for, between 'least'
    // and 'most': how many it may cost.
    std::string NotAskedFor(int most, int least, int& taken);
    // The failure of an exchange with the share's source, logged; the key removed from both.
    SourceAnswer Fail(const std::string& share, const HttpAnswer& failed, const std::string& url,
                      const std::string& why, bool refused = false);
    // The share's daily closes asked at the address (none, logged, when they cannot be had: the
    // price still stands without them), kept when they come.
    using ClosesReader = std::function<KeyedClosesReading(const HttpAnswer& answer)>;
    std::vector<DatedClose> AskCloses(const std::string& share, const std::string& url,
                                      Deadline deadline, const std::vector<std::string>& headers,
                                      const ClosesReader& read);

    HttpsClient& http_;
    KeyedSourceSettings settings_;
    FailureLog log_;
    CallPace pace_;
    KeptCloses closes_;
};

// Finnhub: /api/v1/quote for the price, /api/v1/stock/candle for a year of daily closes; the key
// in the X-Finnhub-Token header. Symbols as the chart source writes them ("VOD.L"). An unknown
// symbol is answered with a price of 0: that is no price.
class FinnhubSource : public KeyedSource {
  public:
    FinnhubSource(HttpsClient& http, KeyedSourceSettings settings, FailureLog log,
                  MonotonicClock clock = SteadyNow, WallClock wallClock = UnixNow);
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;

  private:
    WallClock wallClock_;
};

// Twelve Data: /quote for the price, /time_series for the daily closes; the key in the
// Authorization header ("apikey KEY"). A share outside the US is asked on its exchange
// (TwelveDataMic). Errors come as {"code":..., "message":..., "status":"error"}, often
// with status 200. One /quote answers the shares of one exchange that a lookup takes along
// (symbol=A,B,C), each symbol costing a credit of its pace: as many are asked as it has room for.
class TwelveDataSource : public KeyedSource {
  public:
    static constexpr std::size_t kMaxBatch = 120;  // symbols in one request at most

    using KeyedSource::KeyedSource;
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;
    AlongAnswer LookupAlongWithin(const ShareSymbol& symbol, bool withHistory,
                                  const std::vector<ShareSymbol>& others,
                                  Deadline deadline) override;
};

// The market identifier code (ISO 10383) of the exchange a share is asked on ("GB" gives
// "XLON"; "CN", "000001" gives Shenzhen's "XSHE"); "" for the US, whose shares need none;
// nothing for a country without a market.
std::optional<std::string> TwelveDataMic(const std::string& country, const std::string& code);

// Alpha Vantage: /query?function=GLOBAL_QUOTE for the price and TIME_SERIES_DAILY for the last
// hundred closes; the key only in the query (apikey=), so its addresses are never logged whole.
// Its limits are met with a 200 and {"Note": ...} or {"Information": ...}.
class AlphaVantageSource : public KeyedSource {
  public:
    using KeyedSource::KeyedSource;
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;
};

// Alpha Vantage's symbol of a share: the code in capitals with the suffix of its market
// ("GB", "TSCO" gives "TSCO.LON"); nothing for a market it is not known to cover.
std::optional<std::string> AlphaVantageSymbol(const std::string& country, const std::string& code);

}  // namespace quotelark::quoteserver
