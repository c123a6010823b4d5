// SPDX-License-Identifier: GPL-3.0-or-later
// The cache's rules over a simulated market: trading hours with injected clocks, a closed
// market's price, the bound on kept shares, the counted calls and the status they give; a
// request that waits for a free upstream call.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "CachingSource.h"
#include "FakeLiveSource.h"
#include "FakeMarketSource.h"
#include "HttpsClient.h"
#include "LiveJson.h"
#include "LiveSources.h"
#include "TradingHours.h"

namespace quotelark::quoteserver {
namespace {

using namespace std::chrono_literals;
using testing::FakeMarketSource;
using testing::kTuesdayMidnight;

// Drives the cache with clocks that stand still until a test moves them, so a whole day or weekend
// of requests runs in a loop without waiting. Requests go through the cache to a fake upstream;
// the tests then compare the times the upstream was really asked with the outcomes, prices and
// status the cache gave. The trading-hours functions and the reading of the chart answer are also
// checked directly, since they decide how long an answer is kept. The last test adds real threads
// and real time, because the wait for a free upstream call is measured on the real clock while the
// age of prices follows the injected one.
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kOpen = kTuesdayMidnight + 9 * kHour + 30 * kMinute;  // 09:30 New York
constexpr std::int64_t kClose = kTuesdayMidnight + 16 * kHour;

// The cache over the fake market, its steady and wall clocks moved together by the test.
struct MarketCache {
    // Both of the cache's clocks are derived from wall, so setting that one value ages answers and
    // moves the market's day in step. A test that moved only one of them would get ages that
    // disagree with the trading hours.
    explicit MarketCache(std::int64_t start, bool withPeriod = true, CacheRules rules = {})
        : wall(start),
          source([this] { return wall.load(); }, withPeriod),
          cache(
              source,
              [this] {
                  return std::chrono::steady_clock::time_point{} + 1000h +
                         std::chrono::seconds(wall.load());
              },
              rules, nullptr, [this] { return wall.load(); }) {}

    SourceAnswer Ask(const std::string& code) { return cache.Lookup({"US", code}, false); }

    // The order of these members matters: they are built from top to bottom, and source and cache
    // hold lambdas that read wall, while cache also refers to source. Destruction runs the other
    // way, so cache goes before what it uses.
    std::atomic<std::int64_t> wall;
    FakeMarketSource source;
    CachingSource cache;
};

// An open market's answer is fresh for 60 s; a closed market's for 30 minutes, or until the next
// open if that comes sooner. Ten minutes before the open that gives 600 s, and five minutes before
// it 300 s. The start belongs to the period and the end does not. With no period the state is
// Unknown and the answer keeps the 60 s.
TEST(TradingHoursTest, StateNextOpenAndHowLongAnAnswerIsUsed) {
    const TradingPeriod tuesday = FakeMarketSource::RegularPeriod(kOpen);
    ASSERT_EQ(tuesday.start, kOpen);
    ASSERT_EQ(tuesday.end, kClose);
    const std::int64_t kWeek = 7 * 86400;
    // Three days after Tuesday is Friday. The open that follows is Monday's, kOpen plus six days
    // (written below as a week less a day), not Saturday's.
    const TradingPeriod friday = FakeMarketSource::RegularPeriod(kOpen + 3 * 86400);
    struct Case {
        const char* what;
        TradingPeriod period;
        std::int64_t now;
        MarketState state;
        std::int64_t nextOpen;
        long freshSeconds;
    } cases[] = {
        {"no period", {}, kOpen, MarketState::Unknown, 0, 60},
        {"before the open", tuesday, kTuesdayMidnight, MarketState::Closed, kOpen, 30 * 60},
        {"ten minutes before", tuesday, kOpen - 10 * kMinute, MarketState::Closed, kOpen, 600},
        {"at the open", tuesday, kOpen, MarketState::Open, kOpen + 86400, 60},
        {"a minute before the close", tuesday, kClose - 60, MarketState::Open, kOpen + 86400, 60},
        {"at the close", tuesday, kClose, MarketState::Closed, kOpen + 86400, 30 * 60},
        {"the next morning, period not yet new", tuesday, kOpen + 86400 - 5 * kMinute,
         MarketState::Closed, kOpen + 86400, 300},
        {"Friday evening", friday, friday.end + kHour, MarketState::Closed, kOpen + kWeek - 86400,
         30 * 60},
        {"Sunday", friday, kOpen + 5 * 86400, MarketState::Closed, kOpen + kWeek - 86400, 30 * 60},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StateAt(c.period, c.now), c.state) << c.what;
        EXPECT_EQ(NextOpen(c.period, c.now), c.nextOpen) << c.what;
        EXPECT_EQ(FreshFor(c.period, c.now, 60s, 30min).count(), c.freshSeconds) << c.what;
    }
}

// A period that cannot be used must not cost the quote: each case still reads as a Quote, and only
// its regular period falls back to the empty one. The "longer than a day" case spans 104600 s,
// more than 86400.
TEST(TradingHoursTest, TheRegularPeriodIsReadFromTheChartAnswer) {
    // Puts the period inside an otherwise good answer. The gmtoffset of -18000 beside it is what a
    // regular period without an offset of its own takes over.
    auto answer = [](const std::string& period) {
        return R"({"chart":{"result":[{"meta":{"currency":"USD","symbol":"AAPL",)"
               R"("regularMarketPrice":231.4,"gmtoffset":-18000,"currentTradingPeriod":)" +
               period + "}}],\"error\":null}}";
    };
    const std::string pre =
        R"("pre":{"timezone":"EST","start":1765875600,"end":1765895400,"gmtoffset":-18000})";
    const std::string post =
        R"("post":{"timezone":"EST","start":1765918800,"end":1765933200,"gmtoffset":-18000})";
    struct Case {
        const char* what;
        std::string period;
        TradingPeriod regular;
    } cases[] = {
        {"whole",
         "{" + pre +
             R"(,"regular":{"timezone":"EST","start":1765895400,"end":1765918800,"gmtoffset":-18000},)" +
             post + "}",
         {1765895400, 1765918800, -18000}},
        {"no regular period", "{" + pre + "," + post + "}", {}},
        {"end before start",
         R"({"regular":{"start":1765918800,"end":1765895400,"gmtoffset":0}})",
         {}},
        {"longer than a day",
         R"({"regular":{"start":1765895400,"end":1766000000,"gmtoffset":0}})",
         {}},
        {"text, not numbers", R"({"regular":{"start":"9:30","end":"16:00"}})", {}},
        {"no offset: the answer's",
         R"({"regular":{"start":1765895400,"end":1765918800}})",
         {1765895400, 1765918800, -18000}},
        {"not an object", "[]", {}},
    };
    for (const Case& c : cases) {
        const ChartReading reading = ReadChartAnswer(answer(c.period));
        ASSERT_EQ(reading.kind, ChartReading::Kind::Quote) << c.what;
        EXPECT_EQ(reading.regular, c.regular) << c.what;
    }
}

// Goes through HTTP to the fake source, so it covers the path from the fetched answer to the
// quote's regular field, which the direct reading of JSON above does not.
TEST(TradingHoursTest, ThePrimarySourceHandsTheRegularPeriodOn) {
    testing::FakeLiveSource fake;
    HttpsClient http;
    YahooSource yahoo(http, {fake.Base(), fake.CookieBase()}, nullptr);
    const SourceAnswer answer = yahoo.Lookup({"US", "HOURS"}, true);
    ASSERT_EQ(answer.outcome, Outcome::Found) << answer.reason;
    EXPECT_EQ(answer.quote.regular,
              (TradingPeriod{testing::kHoursStart, testing::kHoursEnd, -18000}));
    EXPECT_EQ(yahoo.Lookup({"US", "AAPL"}, true).quote.regular, TradingPeriod{});  // none given
}

// Asks once a minute for 24 hours from midnight. The cache alone decides which of those 1440
// requests go upstream, so the recorded call times show the rule directly.
TEST(TradingHoursTest, AUsShareOverADayIsAskedEveryMinuteOnlyWhileTheMarketIsOpen) {
    MarketCache market(kTuesdayMidnight);
    for (std::int64_t minute = 0; minute < 24 * 60; ++minute) {
        market.wall = kTuesdayMidnight + minute * kMinute;
        ASSERT_EQ(market.Ask("AAPL").quote.price, "100.50");
    }
    const std::vector<std::int64_t> calls = market.source.Calls("AAPL");
    int inside = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const bool open = calls[i] >= kOpen && calls[i] < kClose;
        inside += open ? 1 : 0;
        if (i == 0) continue;
        const std::int64_t gap = calls[i] - calls[i - 1];
        // The first call of each stretch is left out, as its gap was set by the market state
        // before it: the call at 09:30 comes 30 minutes after the one at 09:00, and the call at
        // 16:00 one minute after the one at 15:59.
        if (open && calls[i] != kOpen) {
            EXPECT_EQ(gap, kMinute) << "open, at " << (calls[i] - kTuesdayMidnight) / kMinute;
        } else if (!open && calls[i] != kClose) {
            EXPECT_EQ(gap, 30 * kMinute) << "closed, at " << (calls[i] - kTuesdayMidnight) / 60;
        }
    }
    // Six and a half hours of 60 minutes make 390.
    EXPECT_EQ(inside, 390);  // every minute from 09:30 to 15:59, as without trading hours
    EXPECT_NE(std::find(calls.begin(), calls.end(), kOpen), calls.end());  // asked at the open
    EXPECT_EQ(calls.size(), 390u + 19u + 16u);  // 00:00..09:00 and 16:00..23:30, half-hourly
}

// Runs from Friday's close to an hour after Monday's open. The closed stretch is 65.5 hours, so at
// most 131 half-hourly calls fit in it.
TEST(TradingHoursTest, AWeekendIsAskedAtMostEveryHalfHour) {
    const std::int64_t fridayClose = kClose + 3 * 86400;
    MarketCache market(fridayClose);
    for (std::int64_t t = fridayClose; t < kOpen + 6 * 86400 + kHour; t += kMinute) {
        market.wall = t;
        market.Ask("AAPL");
    }
    const std::vector<std::int64_t> calls = market.source.Calls("AAPL");
    const std::int64_t mondayOpen = kOpen + 6 * 86400;
    int closedCalls = 0;
    // Starts at the second call, since the first has no earlier one to measure a gap from.
    for (std::size_t i = 1; i < calls.size(); ++i) {
        if (calls[i] >= mondayOpen) continue;
        ++closedCalls;
        EXPECT_GE(calls[i] - calls[i - 1], 30 * kMinute);
    }
    EXPECT_LE(closedCalls, (mondayOpen - fridayClose) / (30 * kMinute));
    // Monday from the open on: every minute again.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [&](auto t) { return t >= mondayOpen; }),
              60);
}

// While the market is closed the last price cannot go out of date, so the 15 minutes for which a
// good price may stand in for a failing source count from the next open, not from when the price
// was fetched.
TEST(TradingHoursTest, AClosedMarketsPriceIsNotStale) {
    MarketCache market(kClose + kHour);
    ASSERT_EQ(market.Ask("AAPL").outcome, Outcome::Found);
    // The first request has already stored a good price; from here on the cache has only that to
    // fall back on.
    market.source.Fail("AAPL");
    struct Case {
        std::int64_t at;
        Outcome outcome;
    } cases[] = {
        {kClose + 7 * kHour, Outcome::Found},             // hours later, the source failing
        {kOpen + 86400 - kMinute, Outcome::Found},        // just before the next open
        {kOpen + 86400 + 16 * kMinute, Outcome::Failed},  // open again: 15 minutes rule
    };
    // The cases run in time order on one cache, so the price from 17:00 is still the one served at
    // 23:00 and at 09:29. At 09:46 the market has been open for 16 minutes and the price is
    // refused.
    for (const Case& c : cases) {
        market.wall = c.at;
        EXPECT_EQ(market.Ask("AAPL").outcome, c.outcome) << (c.at - kTuesdayMidnight) / 60;
    }
    // An open market's price is stale 15 minutes after the source began failing.
    MarketCache open(kOpen + kHour);
    ASSERT_EQ(open.Ask("AAPL").outcome, Outcome::Found);
    open.source.Fail("AAPL");
    // Exactly 15 minutes is still within the limit; the next check, a minute later, is past it.
    open.wall = kOpen + kHour + 15 * kMinute;
    EXPECT_EQ(open.Ask("AAPL").outcome, Outcome::Found);
    open.wall = kOpen + kHour + 16 * kMinute;
    EXPECT_EQ(open.Ask("AAPL").outcome, Outcome::Failed);
}

// Asks every 20 s for ten minutes. With 60 s of freshness one request in three goes upstream, at
// 0, 60 and so on up to 540 s: ten calls. It starts at midnight, where a known period would have
// given half an hour instead.
TEST(TradingHoursTest, WithoutATradingPeriodAnswersAreKeptAMinuteAsBefore) {
    MarketCache market(kTuesdayMidnight, /*withPeriod=*/false);
    for (std::int64_t second = 0; second < 10 * kMinute; second += 20) {
        market.wall = kTuesdayMidnight + second;
        market.Ask("AAPL");
    }
    EXPECT_EQ(market.source.Calls("AAPL").size(), 10u);
}

TEST(TradingHoursTest, ClosesAreAskedForChartsAnHourApartOrOnceWhileTheMarketIsClosed) {
    MarketCache market(kOpen + kHour);
    auto chart = [&] { return market.cache.Lookup({"US", "AAPL"}, true); };
    struct Case {
        std::int64_t at;
        bool page, withChart;
        std::size_t calls;  // of the source, so far
    } cases[] = {
        {kOpen + kHour, true, true, 1},                 // the first lookup asks for the closes too
        {kOpen + kHour + 30 * kMinute, true, true, 2},  // the page's price, no closes
        {kOpen + 2 * kHour, false, true, 3},            // an hour later, the closes
        {kOpen + 2 * kHour + 30, true, false, 3},       // all from the cache
        {kClose + kHour, true, true, 5},                // closed: the price, then the closes once
        {kClose + 5 * kHour, true, true, 6},            // the closes stand until the open
        {kOpen + 86400 + kMinute, true, true, 8},       // open again: asked again
    };
    for (const Case& c : cases) {
        market.wall = c.at;
        if (c.page) {
            EXPECT_EQ(market.Ask("AAPL").outcome, Outcome::Found);
        }
        if (c.withChart) {
            EXPECT_FALSE(chart().quote.closes.empty());
        }
        EXPECT_EQ(market.source.Calls("AAPL").size(), c.calls) << (c.at - kTuesdayMidnight) / 60;
    }
}

// The clock never moves here, so no answer goes stale and a second upstream call can only mean
// that the share was dropped.
TEST(CacheBoundTest, TheShareAskedForLeastRecentlyGoesFirst) {
    CacheRules rules;
    rules.maxSymbols = 3;
    MarketCache market(kOpen, true, rules);
    // The second request for A makes it newer than B and C, so D pushes out B and leaves D, A, C.
    for (const char* code : {"A", "B", "C", "A", "D"}) market.Ask(code);
    EXPECT_EQ(market.cache.Status().shares.size(), 3u);
    market.Ask("A");  // kept and fresh: not asked again
    EXPECT_EQ(market.source.Calls("A").size(), 1u);
    market.Ask("B");  // dropped for D: asked again
    EXPECT_EQ(market.source.Calls("B").size(), 2u);
    std::vector<std::string> kept;
    for (const CachedShare& share : market.cache.Status().shares) kept.push_back(share.symbol);
    // The status lists the latest asked first. Asking for A and then B gave B, A, D, with C
    // dropped to make room for B.
    EXPECT_EQ(kept, (std::vector<std::string>{"US:B", "US:A", "US:D"}));

    // A thousand by default, however many are asked for.
    MarketCache many(kOpen);
    for (int i = 0; i < 1500; ++i) many.Ask("S" + std::to_string(i));
    EXPECT_EQ(many.cache.Status().shares.size(), 1000u);
}

TEST(CacheStatusTest, EachShareWithPriceMarketAgeAndNextCall) {
    MarketCache market(kClose - 10 * kMinute);
    market.Ask("AAPL");
    market.Ask("NOSUCH");
    market.source.Fail("MSFT");
    market.Ask("MSFT");
    market.wall += 20;
    const CacheStatus status = market.cache.Status();
    ASSERT_EQ(status.shares.size(), 3u);
    EXPECT_EQ(status.callsLastHour, 3);
    EXPECT_EQ(status.callsLastDay, 3);
    const CachedShare& msft = status.shares[0];
    EXPECT_EQ(msft.symbol, "US:MSFT");
    EXPECT_EQ(msft.outcome, Outcome::Failed);
    EXPECT_EQ(msft.reason, "status 500");
    EXPECT_EQ(msft.price, "");
    EXPECT_EQ(msft.nextAskSeconds, 40);
    const CachedShare& nosuch = status.shares[1];
    EXPECT_EQ(nosuch.outcome, Outcome::NotFound);
    const CachedShare& aapl = status.shares[2];
    EXPECT_EQ(aapl.price, "100.50");
    EXPECT_EQ(aapl.currency, "USD");
    EXPECT_EQ(aapl.market, MarketState::Open);
    EXPECT_EQ(aapl.ageSeconds, 20);
    EXPECT_EQ(aapl.nextAskSeconds, 40);

    // Read by the status before the answer came (the clock reading of the request that got it
    // is the later one): still asked, of age nothing.
    market.wall -= 21;
    const CachedShare early = market.cache.Status().shares[2];
    EXPECT_EQ(early.ageSeconds, 0);
    EXPECT_EQ(early.nextAskSeconds, 61);

    market.wall = kClose + 5;  // closed: the price stands, asked again in half an hour
    market.Ask("AAPL");
    market.wall += 60;
    const CachedShare closed = market.cache.Status().shares[0];
    EXPECT_EQ(closed.market, MarketState::Closed);
    EXPECT_EQ(closed.nextAskSeconds, 29 * 60);
    // The calls of the last hour and of the last 24 hours.
    market.wall += 2 * kHour;
    EXPECT_EQ(market.cache.Status().callsLastHour, 0);
    EXPECT_EQ(market.cache.Status().callsLastDay, 4);
    market.wall += 24 * kHour;
    EXPECT_EQ(market.cache.Status().callsLastDay, 0);
}

// An upstream source that answers every share at once at 1.00 but holds "HOLD" until let go
// (or 60 s have passed, so that a request kept waiting fails a test instead of hanging it),
// whatever the deadline.
class HoldingSource : public QuoteSource {
  public:
    SourceAnswer LookupWithin(const ShareSymbol& symbol, bool, Deadline) override {
        // Counted before the hold begins, so a test can see that a request has reached the source
        // while it is still held there.
        ++calls;
        if (symbol.code == "HOLD") {
            std::unique_lock<std::mutex> lock(mutex_);
            holding = true;
            // The flag is tested as well as the signal, so a Release that came before the wait is
            // not missed and a spurious wake-up does not end the hold.
            letGo_.wait_for(lock, 60s, [this] { return released_; });
            holding = false;
        }
        ShareQuote quote;
        quote.price = "1.00";
        return SourceAnswer::Found(quote);
    }
    void Release() {
        {
            // The flag is set under the mutex that the waiting call uses, so the change cannot
            // fall between its test of the flag and its going to sleep.
            std::lock_guard<std::mutex> guard(mutex_);
            released_ = true;
        }
        letGo_.notify_all();
    }
    std::atomic<int> calls{0};
    std::atomic<bool> holding{false};  // "HOLD" is being held

  private:
    std::mutex mutex_;
    std::condition_variable letGo_;
    bool released_ = false;
};

// One thread occupies the only upstream call while this one asks for a share that is due again.
// The request must give up after its budget, then answer from the stored price if that is still
// young enough.
TEST(LiveCacheTest, ARequestWaitsForAFreeUpstreamCallOnlyWithinItsBudget) {
    HoldingSource upstream;
    // Moves only the cache's idea of the time, for the age of the price. The 300 ms budget passes
    // in real time, which is why the checks below measure with the real steady clock.
    std::atomic<long> seconds{0};
    CacheRules rules;
    rules.maxInFlight = 1;
    rules.lookupBudget = 300ms;
    std::vector<std::string> log;  // written by the waiting request, on this thread
    CachingSource cache(
        upstream,
        [&] { return std::chrono::steady_clock::time_point{} + 1000h + 1s * seconds.load(); },
        rules, [&](const SourceFailure& failure) { log.push_back(failure.Line()); });
    ASSERT_EQ(cache.Lookup({"GB", "ABC"}, false).quote.price, "1.00");

    std::thread holder([&] { cache.Lookup({"GB", "HOLD"}, false); });  // takes the one call
    // Waits up to 60 s (12000 times 5 ms) for the second call, the one for HOLD, to arrive. Asking
    // for ABC earlier could find the call still free.
    for (int i = 0; i < 12000 && upstream.calls < 2; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(upstream.calls, 2);

    struct Case {
        long at;  // seconds after the good price
        Outcome outcome;
    } cases[] = {
        {60, Outcome::Found},            // due again; the good price stands in
        {15 * 60 + 1, Outcome::Failed},  // and no longer
    };
    for (const Case& c : cases) {
        seconds = c.at;
        const auto start = std::chrono::steady_clock::now();
        const SourceAnswer answer = cache.Lookup({"GB", "ABC"}, false);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(answer.outcome, c.outcome) << c.at;
        EXPECT_GE(took, rules.lookupBudget) << c.at;
        // Answered while the one call was still taken: the wait ended with the budget, not when
        // the call came free.
        EXPECT_TRUE(upstream.holding) << c.at;
    }
    // One call for the first ABC and one for HOLD: neither waiting request got through to the
    // source.
    EXPECT_EQ(upstream.calls, 2);  // ABC was not asked again
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1],
              "GB:ABC (not asked) status none: no upstream call free within the lookup's time "
              "budget");

    upstream.Release();
    // Joining makes sure the held lookup has returned and given its call back before the next
    // request. The injected clock still stands at 901 s, so the third call also shows that a
    // request that found no free call does not hold off the next one.
    holder.join();
    // With the call free again the share is asked at once.
    EXPECT_EQ(cache.Lookup({"GB", "ABC"}, false).outcome, Outcome::Found);
    EXPECT_EQ(upstream.calls, 3);
}

}  // namespace
}  // namespace quotelark::quoteserver
