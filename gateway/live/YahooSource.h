// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The primary source: the v8 chart answer, the v7 quote answer for many shares at once, and the
// search answer, behind one cookie and crumb.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DailyHours.h"
#include "HttpsClient.h"
#include "LiveJson.h"
#include "QuoteSource.h"
#include "SearchSource.h"

namespace quotelark::quoteserver {

// The primary source's own addresses, where no others are given.
inline constexpr const char* kYahooDataBase = "https://query1.finance.yahoo.com";
inline constexpr const char* kYahooCookieBase = "https://fc.yahoo.com";

struct YahooAddresses {
    std::string data = kYahooDataBase;      // chart answers and the crumb
    std::string cookie = kYahooCookieBase;  // the cookie
};

// The hits of a search answer, in its order: the quotes whose symbol a share list entry gives
// back (ShareOfSymbol), each symbol once, at most kMaxSearchHits; one without a name is named by
// its symbol.
std::vector<SearchHit> HitsOfSearch(const SearchReading& reading);

// The primary source: one v8 chart answer holds the price and a year of daily closes; its
// search answer finds shares by name; its v7 quote answer holds the prices of many shares
// (kMaxBatch at most). A refusal (401, 429, or a body that is not JSON) is met once with a
// cookie and a crumb, kept about an hour, and a second try; nothing more: one piece does that
// for every answer asked of it.
class YahooSource : public QuoteSource, public SearchSource {
  public:
    // Symbols in one quote answer at most: it refuses with 429 above a few dozen.
    static constexpr std::size_t kMaxBatch = 20;

    YahooSource(HttpsClient& http, YahooAddresses addresses, FailureLog log,
                MonotonicClock clock = SteadyNow, WallClock wallClock = UnixNow);
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool withHistory,
                              Deadline deadline) override;
    // Without closes, and for shares an earlier chart answer found: the share and the others in
    // one quote answer, their periods at the hours that chart answer gave, today (none without
    // them). Otherwise the share's own chart answer. A share missing from the quote answer
    // fails, and is asked by its chart answer the next time.
    AlongAnswer LookupAlongWithin(const ShareSymbol& symbol, bool withHistory,
                                  const std::vector<ShareSymbol>& others,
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
    // What an answer is, to the one who asked: the answer to read (a success, or one that says
    // there is no such thing), a refusal, or another failure; with what is wrong.
    struct Judged {
        enum class Kind { Answer, Refused, Failure };
        Kind kind = Kind::Answer;
        std::string problem;
    };
    using Judge = std::function<Judged(const HttpAnswer& answer)>;
    struct Asked {
        enum class Kind {
            Answer,        // judged the answer to read
            NotCompleted,  // no answer came whole; reason: why
            Failure,       // a failure, or a refusal twice; reason and refused say which
            NoSession,     // refused, and no cookie and crumb to try again with
        };
        Kind kind = Kind::Answer;
        HttpAnswer answer;  // the last one
        std::string reason;
        bool refused = false;
        bool outOfTime = false;  // for NoSession: the deadline came while renewing
    };
    // The address asked with the crumb held, and once more with a new cookie and crumb when
    // the answer is judged a refusal; failures logged under the subject.
    Asked AskWithSession(const std::string& subject, const std::string& url, Deadline deadline,
                         const Judge& judge);
    // A usable reading with status 200 is the answer; a 401, a 429 or a body that is not JSON a
    // refusal; anything else a failure ("not a success" for a usable reading).
    static Judged JudgeAnswer(const HttpAnswer& answer, bool usable, bool notJson,
                              const std::string& problem);
    // What a failed exchange gives a lookup.
    static SourceAnswer FailureOf(const Asked& asked);
    SourceAnswer ChartLookup(const ShareSymbol& symbol, const std::string& yahooSymbol,
                             Deadline deadline);
    // What the last chart answer that found the symbol said of its hours; nothing when none did.
    struct ChartSeen {
        std::optional<DailyHours> hours;
    };
    std::optional<ChartSeen> Seen(const std::string& yahooSymbol);
    void Log(const std::string& symbol, const std::string& url, long status,
             const std::string& reason);

    HttpsClient& http_;
    YahooAddresses addresses_;
    FailureLog log_;
    MonotonicClock clock_;
    WallClock wallClock_;
    std::mutex hoursMutex_;
    std::map<std::string, ChartSeen> seen_;  // by symbol
    // Held while a session is fetched, so only one is at a time; a lookup waits for it only
    // until its deadline.
    std::timed_mutex sessionMutex_;
    Session session_;
    std::optional<std::chrono::steady_clock::time_point> refusedAt_;  // the last failed renewal
};

}  // namespace quotelark::quoteserver
