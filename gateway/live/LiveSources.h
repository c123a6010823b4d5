#pragma once
// The live sources: the v8 chart answer of the primary source, the public quote API as the
// fallback for US shares, and the pieces of text both need.
#include <mutex>
#include <optional>
#include <string>

#include "HttpsClient.h"
#include "LiveJson.h"
#include "Markets.h"
#include "QuoteSource.h"
#include "SearchSource.h"
#include "Text.h"

namespace quotelark::quoteserver {

// The public sources' own addresses, where no others are given.
inline constexpr const char* kYahooDataBase = "https://query1.finance.yahoo.com";
inline constexpr const char* kYahooCookieBase = "https://fc.yahoo.com";
inline constexpr const char* kNasdaqBase = "https://api.nasdaq.com";

// The address as the log shows it: a crumb or a key in the query (crumb=, apikey=, token=) is
// not written out.
std::string AddressForLog(const std::string& url);

struct YahooAddresses {
    std::string data = kYahooDataBase;      // chart answers and the crumb
    std::string cookie = kYahooCookieBase;  // the cookie
};

// The hits of a search answer, in its order: the quotes whose symbol a share list entry gives
// back (ShareOfSymbol), each symbol once, at most kMaxSearchHits; one without a name is named by
// its symbol.
std::vector<SearchHit> HitsOfSearch(const SearchReading& reading);

// The primary source: one v8 chart answer holds the price and a year of daily closes; its
// search answer finds shares by name. A refusal (401, 429, or a body that is not JSON) is met
// once with a cookie and a crumb, kept about an hour, and a second try; nothing more.
class YahooSource : public QuoteSource, public SearchSource {
  public:
    YahooSource(HttpsClient& http, YahooAddresses addresses, FailureLog log,
                MonotonicClock clock = SteadyNow);
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;
    // One search answer, {data}/v1/finance/search?q=QUERY, with the crumb held if any.
    SearchAnswer SearchWithin(const std::string& query, Deadline deadline) override;
    // Whether a cookie and crumb are held now (never what they are).
    bool HoldsSession();

  private:
    struct Session {
        std::string crumb;  // "" when none is held
        std::chrono::steady_clock::time_point since;
        int generation = 0;
    };
    // The cookie and crumb held; none when another lookup is fetching them past the deadline.
    Session CurrentSession(Deadline deadline);
    enum class Renewal { Renewed, Refused, OutOfTime };
    // A new cookie and crumb unless another thread got one since 'seen'; OutOfTime when the
    // deadline came before or during one of its steps.
    Renewal RenewSession(int seen, const std::string& symbol, Deadline deadline, Session& session);
    void Log(const std::string& symbol, const std::string& url, long status,
             const std::string& reason);

    HttpsClient& http_;
    YahooAddresses addresses_;
    FailureLog log_;
    MonotonicClock clock_;
    // Held while a session is fetched, so only one is at a time; a lookup waits for it only
    // until its deadline.
    std::timed_mutex sessionMutex_;
    Session session_;
    std::optional<std::chrono::steady_clock::time_point> refusedAt_;  // the last failed renewal
};

// The fallback for US shares: the public quote API's info and historical answers.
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

// The primary source, and for the countries given the fallback when the primary fails (not
// when it knows no such share, nor when it found no network) and the deadline has not come:
// neither by the primary's answer (out of time) nor by the clock.
class FallbackSource : public QuoteSource {
  public:
    FallbackSource(QuoteSource& primary, QuoteSource& fallback, std::string country = "US");
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;

  private:
    QuoteSource& primary_;
    QuoteSource& fallback_;
    std::string country_;
};

}  // namespace quotelark::quoteserver
