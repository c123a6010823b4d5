// SPDX-License-Identifier: GPL-3.0-or-later
#include "YahooSource.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "Markets.h"
#include "SourceRequests.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

using namespace std::chrono_literals;

// Fetches share quotes, many shares at a time where it can, and share searches from one web
// source, and turns the answers into the gateway's own quote and hit types. Requests for quotes
// and searches pass through AskWithSession, which adds the crumb held, has a judge callback
// classify the answer, and after a refusal renews the session and tries a second time. Chart
// answers come first for a share: they fill seen_, and only symbols found there may later go into
// a joint quote request. The session is guarded by sessionMutex_ and seen_ by hoursMutex_, so
// lookups may run on several threads.
constexpr auto kSessionLife = 1h;    // how long a cookie and crumb are used
constexpr auto kRenewalPause = 60s;  // no new cookie and crumb sooner after a refusal
// Longer bodies are taken for something other than a crumb; one of exactly 64 bytes still passes.
constexpr std::size_t kMaxCrumbLength = 64;

// The difference between the price and the close of the day before the price's day.
std::string ChangeText(const ChartReading& reading) {
    if (reading.closes.empty()) return {};
    // Without a market time the price counts as belonging to the last close's day, so the change
    // is taken against the close before that one.
    std::int32_t priceDay = reading.closes.back().day;
    if (reading.marketTime != 0) {
        // Days are counted in the exchange's local time. With marketTime 1700000000 the UTC day is
        // 19675, but with gmtOffset 32400 (nine hours ahead) it is already 19676.
        priceDay = static_cast<std::int32_t>((reading.marketTime + reading.gmtOffset) / 86400);
    }
    // Searched from the newest end, so closes must be in rising order of day. For price day 19676
    // the close of 19675 is taken, whether or not the list already holds one for 19676.
    auto before = std::find_if(reading.closes.rbegin(), reading.closes.rend(),
                               [&](const DatedClose& c) { return c.day < priceDay; });
    if (before == reading.closes.rend()) return {};
    return SignedChange(reading.price - before->close, reading.priceHint);
}

}  // namespace

YahooSource::YahooSource(HttpsClient& http, YahooAddresses addresses, FailureLog log,
                         MonotonicClock clock, WallClock wallClock)
    : http_(http),
      addresses_(std::move(addresses)),
      log_(std::move(log)),
      clock_(std::move(clock)),
      wallClock_(std::move(wallClock)) {
    // Paths that begin with a slash are appended to the data address, so one left at its end would
    // be doubled.
    addresses_.data = WithoutTrailingSlash(addresses_.data);
    addresses_.cookie = WithoutTrailingSlash(addresses_.cookie);
}

// Does nothing when no log was given. Callers may pass the address as asked, crumb included; what
// reaches the log is what AddressForLog makes of it.
void YahooSource::Log(const std::string& symbol, const std::string& url, long status,
                      const std::string& reason) {
    if (!log_) return;
    log_({symbol, AddressForLog(url), status, reason});
}

// Returns a copy, so the caller can go on without the lock. An empty session is no error: the
// request is then sent without a crumb, and a refusal leads to RenewSession.
YahooSource::Session YahooSource::CurrentSession(Deadline deadline) {
    std::unique_lock<std::timed_mutex> lock(sessionMutex_, deadline);
    if (!lock.owns_lock()) return {};
    if (!session_.crumb.empty() && clock_() - session_.since > kSessionLife) {
        // The generation stays as it is, so RenewSession, given this same number, sees that nobody
        // has renewed yet and fetches.
        session_.crumb.clear();
        http_.ForgetCookies();
    }
    return session_;
}

// Waits 200 ms at most, because a renewal keeps the lock during its requests; while one runs
// longer than that, the result is false. An expired session is only reported as not held, not
// cleared.
bool YahooSource::HoldsSession() {
    std::unique_lock<std::timed_mutex> lock(sessionMutex_, std::chrono::milliseconds(200));
    return lock.owns_lock() && !session_.crumb.empty() && clock_() - session_.since <= kSessionLife;
}

// The lock is held across both requests, so lookups refused at the same time cause one fetch. If
// two saw generation 3, the first raises it to 4; the second then gets the lock, finds 4 with a
// crumb, and copies that session.
YahooSource::Renewal YahooSource::RenewSession(int seen, const std::string& symbol,
                                               Deadline deadline, Session& session) {
    // Waited for until the deadline only: not getting it in time is being out of time.
    std::unique_lock<std::timed_mutex> lock(sessionMutex_, deadline);
    if (!lock.owns_lock()) return Renewal::OutOfTime;
    const auto now = clock_();
    if (session_.generation != seen && !session_.crumb.empty()) {
        session = session_;  // another request renewed it meanwhile
        return Renewal::Renewed;
    }
    const std::string crumbUrl = addresses_.data + "/v1/test/getcrumb";
    // Within the pause this fails at once, without a request. The check comes after the one for a
    // session renewed meanwhile, which may be used regardless of an earlier refusal.
    if (refusedAt_ && now - *refusedAt_ < kRenewalPause) {
        Log(symbol, crumbUrl, 0, "no new cookie and crumb yet after the last refusal");
        return Renewal::Refused;
    }
    // A step the lookup has no time left for is not asked, whether this check or the HTTPS
    // client finds so; that is no refusal, so the next lookup may ask at once. A step cut off
    // at the deadline does count as one: a source that hangs is not asked again within the pause.
    if (TimeIsUp(deadline)) {
        Log(symbol, addresses_.cookie, 0, "not asked: the lookup's time budget is spent");
        return Renewal::OutOfTime;
    }
    auto failed = [&](const HttpAnswer& answer) {
        // The pause runs from now, read before the requests: a step that fails after 10 seconds
        // leaves about 50 of the 60.
        if (answer.byDeadline != DeadlineEnd::NotAsked) refusedAt_ = now;
        return answer.OutOfTime() ? Renewal::OutOfTime : Renewal::Refused;
    };
    // The old session goes before the new one is fetched, so a failure in either step leaves no
    // crumb, and later requests are sent without one.
    session_.crumb.clear();
    // The crumb request must follow the cookie request on the same client, which holds the
    // cookies; forgetting them first keeps old ones from mixing with the new.
    http_.ForgetCookies();
    // The cookie address answers 404 and sets the cookie: only a transfer failure counts.
    const HttpAnswer cookie = http_.Get(addresses_.cookie, deadline);
    std::string problem;
    if (!cookie.completed) {
        Log(symbol, addresses_.cookie, cookie.status, "no cookie: " + cookie.error);
        return failed(cookie);
    }
    // The cookie came whole: whether time is left for the crumb is the HTTPS client's to say,
    // on one reading of the clock.
    const HttpAnswer crumb = http_.Get(crumbUrl, deadline);
    if (!crumb.completed) {
        problem = "no crumb: " + crumb.error;
    } else if (crumb.status != 200) {
        problem = "no crumb: refused";
    } else if (crumb.body.empty() || crumb.body.size() > kMaxCrumbLength ||
               crumb.body.find("Too Many Requests") != std::string::npos ||
               std::any_of(crumb.body.begin(), crumb.body.end(), [](char c) {
                   // The cast matters where char is signed: byte 0xE9 would be -23 there and pass
                   // for a control character, while as unsigned it is 233. Spaces, line breaks and
                   // other control characters rule a crumb out, as in an error text or a page.
                   return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
               })) {
        problem = "no crumb: the answer holds none";
    }
    if (!problem.empty()) {
        Log(symbol, crumbUrl, crumb.status, problem);
        return failed(crumb);
    }
    // Reached only when both steps succeeded, so the shared session is never left half replaced.
    // The raised generation is what tells waiting lookups that a renewal took place.
    refusedAt_.reset();
    session_.crumb = crumb.body;
    session_.since = now;
    ++session_.generation;
    session = session_;
    return Renewal::Renewed;
}

// Sends two requests at most: attempt 0 with whatever session is held, attempt 1 only after a
// renewal. The judge runs once for each completed answer, so a reading it stores for its caller
// belongs to the last answer judged.
YahooSource::Asked YahooSource::AskWithSession(const std::string& subject, const std::string& url,
                                               Deadline deadline, const Judge& judge) {
    Session session = CurrentSession(deadline);
    for (int attempt = 0;; ++attempt) {
        // The crumb is added with an ampersand, so the url given must already have a query part.
        // It is escaped because it may hold characters with a meaning of their own in an address.
        const std::string tried =
            session.crumb.empty() ? url : url + "&crumb=" + HttpsClient::Escape(session.crumb);
        Asked asked;
        asked.answer = http_.Get(tried, deadline);
        const HttpAnswer& answer = asked.answer;
        // A transfer that did not complete says nothing about the session, so it is neither judged
        // nor tried again.
        if (!answer.completed) {
            Log(subject, tried, answer.status, answer.error);
            asked.kind = Asked::Kind::NotCompleted;
            asked.reason = answer.error;
            return asked;
        }
        const Judged judged = judge(answer);
        if (judged.kind == Judged::Kind::Answer) return asked;
        const bool refused = judged.kind == Judged::Kind::Refused;
        const std::string reason =
            refused
                ? (attempt == 0 ? "refused: " + judged.problem + "; asking for a cookie and crumb"
                                : "refused again after the cookie and crumb: " + judged.problem)
                : judged.problem;
        Log(subject, tried, answer.status, reason);
        if (!refused || attempt > 0) {
            // Refused even with a fresh cookie and crumb: whoever chooses among sources lets
            // this one rest.
            asked.kind = Asked::Kind::Failure;
            asked.reason = reason + " (status " + std::to_string(answer.status) + ")";
            asked.refused = refused;
            return asked;
        }
        // The generation goes in by value as the one that was refused, and session is overwritten
        // with the new one for the next turn of the loop.
        const Renewal renewal = RenewSession(session.generation, subject, deadline, session);
        if (renewal != Renewal::Renewed) {
            asked.kind = Asked::Kind::NoSession;
            asked.reason = "refused, and no cookie and crumb to try again with";
            // Being out of time is kept apart from being refused: the first is due to this
            // lookup's deadline, the second to the source.
            asked.refused = renewal == Renewal::Refused;
            asked.outOfTime = renewal == Renewal::OutOfTime;
            return asked;
        }
    }
}

// Status and body both count. A usable body with status 500 is a failure, with 429 a refusal; a
// body that is not JSON is a refusal even with status 200; JSON without a usable reading and
// status 200 is a failure with the reader's problem.
YahooSource::Judged YahooSource::JudgeAnswer(const HttpAnswer& answer, bool usable, bool notJson,
                                             const std::string& problem) {
    if (usable && answer.status == 200) return {};
    const bool refused = answer.status == 401 || answer.status == 429 || notJson;
    return {refused ? Judged::Kind::Refused : Judged::Kind::Failure,
            usable ? std::string("not a success") : problem};
}

// Gives a copy made under the lock, so it stays valid if another thread erases the entry. Nothing
// at all means no chart answer is remembered; a value with empty hours means one was, but without
// known hours.
std::optional<YahooSource::ChartSeen> YahooSource::Seen(const std::string& yahooSymbol) {
    std::lock_guard<std::mutex> guard(hoursMutex_);
    const auto found = seen_.find(yahooSymbol);
    if (found == seen_.end()) return std::nullopt;
    return found->second;
}

SourceAnswer YahooSource::ChartLookup(const ShareSymbol& symbol, const std::string& yahooSymbol,
                                      Deadline deadline) {
    const std::string url = addresses_.data + "/v8/finance/chart/" +
                            HttpsClient::Escape(yahooSymbol) + "?range=1y&interval=1d";
    ChartReading reading;
    const Asked asked = AskWithSession(symbol.Key(), url, deadline, [&](const HttpAnswer& answer) {
        reading = ReadChartAnswer(answer.body);
        // Accepted whatever the status, since an unknown symbol is a real answer: no renewal or
        // second try follows, and the lookup ends as not found.
        if (reading.kind == ChartReading::Kind::NotFound) return Judged{};
        return JudgeAnswer(answer, reading.kind == ChartReading::Kind::Quote,
                           reading.kind == ChartReading::Kind::NotJson, reading.problem);
    });
    if (asked.kind != Asked::Kind::Answer) return FailureOf(asked);
    if (reading.kind == ChartReading::Kind::NotFound) {
        return SourceAnswer::NotFound(reading.problem);
    }
    {
        std::lock_guard<std::mutex> guard(hoursMutex_);
        // Keeps the map at 1000 entries: a new symbol pushes out the first in key order, not the
        // oldest. A share dropped this way is asked by its chart answer again, which puts it back.
        if (seen_.size() >= 1000 && seen_.count(yahooSymbol) == 0) seen_.erase(seen_.begin());
        // Stored even without known hours, because the entry itself is what lets the symbol into a
        // joint quote request.
        seen_[yahooSymbol] = {reading.regular.Known() ? std::optional(HoursOf(reading.regular))
                                                      : std::nullopt};
    }
    ShareQuote quote;
    quote.price = FormatPrice(reading.price, reading.priceHint);
    quote.change = ChangeText(reading);
    quote.currency = reading.currency;
    quote.marketTime = reading.marketTime;
    quote.closes = reading.closes;
    quote.regular = reading.regular;
    return SourceAnswer::Found(std::move(quote));
}

SourceAnswer YahooSource::FailureOf(const Asked& asked) {
    // A transfer failure keeps its HttpAnswer for FailedRequest to read; the other kinds have only
    // the reason and the two flags. Not meant for an Answer, which callers handle first.
    if (asked.kind == Asked::Kind::NotCompleted) return FailedRequest(asked.answer, asked.reason);
    SourceAnswer failed = SourceAnswer::Failed(asked.reason, false, asked.outOfTime);
    failed.refused = asked.refused;
    return failed;
}

SourceAnswer YahooSource::LookupWithin(const ShareSymbol& symbol, bool /*withHistory*/,
                                       Deadline deadline) {
    const std::optional<std::string> yahooSymbol = YahooSymbol(symbol.country, symbol.code);
    if (!yahooSymbol) {
        return SourceAnswer::NotFound("no exchange known for country '" + symbol.country +
                                      "' and share code '" + symbol.code + "'");
    }
    return ChartLookup(symbol, *yahooSymbol, deadline);
}

AlongAnswer YahooSource::LookupAlongWithin(const ShareSymbol& symbol, bool withHistory,
                                           const std::vector<ShareSymbol>& others,
                                           Deadline deadline) {
    const std::optional<std::string> own = YahooSymbol(symbol.country, symbol.code);
    const bool ownSeen = own && Seen(*own);
    // The others the quote answer can take: those seen, each symbol once.
    BatchSymbols batch;
    // Closes come only from the chart answer, so a lookup with history leaves the batch empty and
    // falls through to LookupWithin, as does a share not seen yet.
    if (!withHistory && ownSeen) {
        batch = BatchOf(
            *own, others, kMaxBatch, [&](const ShareSymbol& other) -> std::optional<std::string> {
                std::optional<std::string> known = YahooSymbol(other.country, other.code);
                if (!known || !Seen(*known)) return std::nullopt;
                return known;
            });
    }
    const std::vector<std::string>& symbols = batch.symbols;
    const std::vector<std::size_t>& places = batch.places;  // of each after the first, in others
    // A batch with only the share itself gains nothing from the joint request and goes by the
    // chart answer too.
    if (symbols.size() < 2) return {LookupWithin(symbol, withHistory, deadline), {}};

    const std::string url =
        addresses_.data + "/v7/finance/quote?symbols=" + JoinedForAddress(symbols);
    BatchQuoteReading reading;
    const Asked asked = AskWithSession(symbol.Key(), url, deadline, [&](const HttpAnswer& answer) {
        reading = ReadBatchQuoteAnswer(answer.body);
        return JudgeAnswer(answer, reading.kind == BatchQuoteReading::Kind::Quotes,
                           reading.kind == BatchQuoteReading::Kind::NotJson, reading.problem);
    });
    if (asked.kind != Asked::Kind::Answer) return {FailureOf(asked), {}};

    // Read once, so the periods of all shares in this answer are worked out for the same moment.
    const std::int64_t now = wallClock_();
    auto found = [&](const std::string& wanted) -> std::optional<SourceAnswer> {
        const auto item = std::find_if(reading.items.begin(), reading.items.end(),
                                       [&](const BatchQuoteItem& i) { return i.symbol == wanted; });
        // Looked up again because the lock is not held during the request, and another thread may
        // have erased the entry since the batch was made. The symbol then counts as missing.
        const std::optional<ChartSeen> seen = Seen(wanted);
        if (item == reading.items.end() || !seen) return std::nullopt;
        ShareQuote quote;
        quote.price = FormatPrice(item->price, item->priceHint);
        // The previous close is preferred: a price of 101.5 after 100 gives a change of 1.5. The
        // change the answer states is used only without one, and with neither the text stays
        // unset.
        if (const std::optional<double> change =
                item->previousClose ? std::optional<double>(item->price - *item->previousClose)
                                    : item->change) {
            quote.change = SignedChange(*change, item->priceHint);
        }
        quote.currency = item->currency;
        quote.marketTime = item->marketTime;
        if (seen->hours) {
            quote.regular = PeriodOfDay(*seen->hours, now, item->gmtOffset, item->marketState);
        }
        return SourceAnswer::Found(std::move(quote));
    };
    // A symbol missing from the answer is asked by its chart answer next time, which says
    // whether it is still known.
    auto forget = [&](const std::string& missing) {
        std::lock_guard<std::mutex> guard(hoursMutex_);
        seen_.erase(missing);
    };
    AlongAnswer result;
    if (std::optional<SourceAnswer> mine = found(symbols[0])) {
        result.own = std::move(*mine);
    } else {
        // The status can be given as 200 outright, since JudgeAnswer lets no other through as an
        // answer.
        Log(symbol.Key(), url, 200, "not in the quote answer");
        result.own = SourceAnswer::Failed("not in the quote answer");
        forget(symbols[0]);
    }
    for (std::size_t k = 1; k < symbols.size(); ++k) {
        if (std::optional<SourceAnswer> other = found(symbols[k])) {
            // places has no entry for the share itself, so symbols[k] belongs to places[k - 1],
            // its index in others. Other shares that are missing get no result here, not a failed
            // one.
            result.others.emplace_back(places[k - 1], std::move(*other));
        } else {
            forget(symbols[k]);
        }
    }
    return result;
}

std::vector<SearchHit> HitsOfSearch(const SearchReading& reading) {
    std::vector<SearchHit> hits;
    for (const SearchQuoteItem& quote : reading.quotes) {
        // The limit counts hits kept, so quotes skipped as unlisted or repeated do not use it up.
        if (hits.size() >= kMaxSearchHits) break;
        const std::optional<ListedShare> share =
            ShareOfSymbol(quote.symbol, quote.exchange, quote.quoteType);
        if (!share) continue;
        // Compared by the source's symbol, so the first of several equal quotes is kept, with its
        // name and exchange.
        const bool seen = std::any_of(hits.begin(), hits.end(), [&](const SearchHit& hit) {
            return hit.symbol == quote.symbol;
        });
        if (seen) continue;
        // A quote without a name is named by its symbol.
        hits.push_back({share->code, share->country, quote.symbol,
                        quote.name.empty() ? quote.symbol : quote.name, quote.exchange,
                        quote.quoteType});
    }
    return hits;
}

SearchAnswer YahooSource::SearchWithin(const std::string& query, Deadline deadline) {
    // More quotes than are answered: those on exchanges outside the table are left out.
    const std::string url = addresses_.data + "/v1/finance/search?q=" + HttpsClient::Escape(query) +
                            "&quotesCount=20&newsCount=0&listsCount=0";
    SearchReading reading;
    // There is no share here, so failures are logged under the word "search" instead of a symbol.
    const Asked asked = AskWithSession("search", url, deadline, [&](const HttpAnswer& answer) {
        reading = ReadSearchAnswer(answer.body);
        return JudgeAnswer(answer, reading.kind == SearchReading::Kind::Quotes,
                           reading.kind == SearchReading::Kind::NotJson, reading.problem);
    });
    if (asked.kind != Asked::Kind::Answer) return SearchAnswer::Failed(asked.reason);
    return SearchAnswer::Found(HitsOfSearch(reading));
}

}  // namespace quotelark::quoteserver
