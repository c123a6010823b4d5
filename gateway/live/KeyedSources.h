#pragma once
// The sources that want a key of the user's own: each has a free tier, paced here to its
// limits. Each takes the key as its service wants it (a header where it takes one), and none
// writes the key into a log line or an answer's reason.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CallPace.h"
#include "HttpsClient.h"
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

// Finnhub: /api/v1/quote for the price, /api/v1/stock/candle for a year of daily closes; the key
// in the X-Finnhub-Token header. Symbols as the chart source writes them ("VOD.L"). An unknown
// symbol is answered with a price of 0: that is no price.
class FinnhubSource : public QuoteSource {
  public:
    FinnhubSource(HttpsClient& http, KeyedSourceSettings settings, FailureLog log,
                  MonotonicClock clock = SteadyNow, WallClock wallClock = UnixNow);
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;
    bool HasKey() const { return !settings_.key.empty(); }
    PaceUse Use() { return pace_.Use(); }

  private:
    HttpsClient& http_;
    KeyedSourceSettings settings_;
    FailureLog log_;
    CallPace pace_;
    KeptCloses closes_;
    WallClock wallClock_;
};

// Twelve Data: /quote for the price, /time_series for the daily closes; the key in the
// Authorization header ("apikey KEY"). A share outside the US is asked on its exchange
// (TwelveDataMic). Errors come as {"code":..., "message":..., "status":"error"}, often
// with status 200.
class TwelveDataSource : public QuoteSource {
  public:
    TwelveDataSource(HttpsClient& http, KeyedSourceSettings settings, FailureLog log,
                     MonotonicClock clock = SteadyNow);
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;
    bool HasKey() const { return !settings_.key.empty(); }
    PaceUse Use() { return pace_.Use(); }

  private:
    HttpsClient& http_;
    KeyedSourceSettings settings_;
    FailureLog log_;
    CallPace pace_;
    KeptCloses closes_;
};

// The market identifier code (ISO 10383) of the exchange a share is asked on ("GB" gives
// "XLON"; "CN", "000001" gives Shenzhen's "XSHE"); "" for the US, whose shares need none;
// nothing for a country without a market.
std::optional<std::string> TwelveDataMic(const std::string& country, const std::string& code);

// Alpha Vantage: /query?function=GLOBAL_QUOTE for the price and TIME_SERIES_DAILY for the last
// hundred closes; the key only in the query (apikey=), so its addresses are never logged whole.
// Its limits are met with a 200 and {"Note": ...} or {"Information": ...}.
class AlphaVantageSource : public QuoteSource {
  public:
    AlphaVantageSource(HttpsClient& http, KeyedSourceSettings settings, FailureLog log,
                       MonotonicClock clock = SteadyNow);
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;
    bool HasKey() const { return !settings_.key.empty(); }
    PaceUse Use() { return pace_.Use(); }

  private:
    HttpsClient& http_;
    KeyedSourceSettings settings_;
    FailureLog log_;
    CallPace pace_;
    KeptCloses closes_;
};

// Alpha Vantage's symbol of a share: the code in capitals with the suffix of its market
// ("GB", "TSCO" gives "TSCO.LON"); nothing for a market it is not known to cover.
std::optional<std::string> AlphaVantageSymbol(const std::string& country, const std::string& code);

}  // namespace quotelark::quoteserver
