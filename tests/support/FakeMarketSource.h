// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An in-process quote source with the US market's regular trading period, for the gateway's
// cache: each symbol answers at once with a price and the regular period (09:30 to 16:00 New
// York time, UTC-5) of the exchange day the wall clock is in, on Saturday and Sunday Friday's.
// NOSUCH is not found; a symbol given to Fail() fails. Its closes come only when asked for. It
// counts every call by symbol. Made
// with answersMany, it answers the other shares a lookup takes along in the same call, as a
// source does that answers several shares in one request (a call counts for its own share).
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "QuoteSource.h"

namespace quotelark::testing {

inline constexpr std::int64_t kNewYorkOffset = -5 * 3600;
inline constexpr std::int64_t kDaySeconds = 86400;
// Tuesday 2026-12-15, 00:00 New York time, in Unix seconds.
inline constexpr std::int64_t kTuesdayMidnight = 20802 * kDaySeconds - kNewYorkOffset;

class FakeMarketSource : public quoteserver::QuoteSource {
  public:
    explicit FakeMarketSource(quoteserver::WallClock wallClock, bool withPeriod = true,
                              bool answersMany = false)
        : wallClock_(std::move(wallClock)), withPeriod_(withPeriod), answersMany_(answersMany) {}

    quoteserver::SourceAnswer LookupWithin(const quoteserver::ShareSymbol& symbol, bool withHistory,
                                           quoteserver::Deadline) override {
        const std::int64_t now = wallClock_();
        std::lock_guard<std::mutex> guard(mutex_);
        calls_[symbol.code].push_back(now);
        quoteserver::SourceAnswer answer = Answer(symbol, now);
        if (!withHistory) answer.quote.closes.clear();
        return answer;
    }

    quoteserver::AlongAnswer LookupAlongWithin(const quoteserver::ShareSymbol& symbol,
                                               bool withHistory,
                                               const std::vector<quoteserver::ShareSymbol>& others,
                                               quoteserver::Deadline deadline) override {
        quoteserver::AlongAnswer answer{LookupWithin(symbol, withHistory, deadline), {}};
        if (!answersMany_) return answer;
        const std::int64_t now = wallClock_();
        std::lock_guard<std::mutex> guard(mutex_);
        alongCounts_.push_back(others.size());
        for (std::size_t i = 0; i < others.size(); ++i) {
            quoteserver::SourceAnswer other = Answer(others[i], now);
            other.quote.closes.clear();
            if (other.outcome == quoteserver::Outcome::Found) answer.others.emplace_back(i, other);
        }
        return answer;
    }

    // How many other shares each call took along.
    std::vector<std::size_t> AlongCounts() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return alongCounts_;
    }

  private:
    // Under the lock.
    quoteserver::SourceAnswer Answer(const quoteserver::ShareSymbol& symbol, std::int64_t now) {
        if (symbol.code == "NOSUCH") return quoteserver::SourceAnswer::NotFound("no such symbol");
        if (failing_.count(symbol.code) > 0) {
            return quoteserver::SourceAnswer::Failed("status 500");
        }
        quoteserver::ShareQuote quote;
        quote.price = "100.50";
        quote.currency = "USD";
        quote.closes = {{20800, 99.5}, {20801, 100.0}};
        if (withPeriod_) quote.regular = RegularPeriod(now);
        return quoteserver::SourceAnswer::Found(std::move(quote));
    }

  public:
    // The regular period of the exchange day of 'now'; Friday's on a weekend.
    static quoteserver::TradingPeriod RegularPeriod(std::int64_t now) {
        std::int64_t day = (now + kNewYorkOffset) / kDaySeconds;
        while ((day + 3) % 7 >= 5) --day;  // 0 = Monday
        const std::int64_t start = day * kDaySeconds + 9 * 3600 + 1800 - kNewYorkOffset;
        return {start, start + 6 * 3600 + 1800, kNewYorkOffset};
    }

    void Fail(const std::string& code) {
        std::lock_guard<std::mutex> guard(mutex_);
        failing_.insert(code);
    }
    // The wall times of the calls for a code.
    std::vector<std::int64_t> Calls(const std::string& code) const {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = calls_.find(code);
        return it == calls_.end() ? std::vector<std::int64_t>{} : it->second;
    }
    long TotalCalls() const {
        std::lock_guard<std::mutex> guard(mutex_);
        long total = 0;
        for (const auto& [code, times] : calls_) total += static_cast<long>(times.size());
        return total;
    }

  private:
    quoteserver::WallClock wallClock_;
    bool withPeriod_;
    bool answersMany_;
    std::vector<std::size_t> alongCounts_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::int64_t>> calls_;
    std::set<std::string> failing_;
};

}  // namespace quotelark::testing
