// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyedCommon.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "KeyedSources.h"
#include "SourceRequests.h"
#include "Text.h"

namespace quotelark::quoteserver {

std::string WithoutKey(std::string text, const std::string& key) {
    if (key.empty()) return text;
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 3)) {
        text.replace(at, key.size(), "...");
    }
    return text;
}

std::optional<std::vector<DatedClose>> KeptCloses::Find(const std::string& share) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = kept_.find(share);
    if (found == kept_.end() || clock_() - found->second.at >= kLife) return std::nullopt;
    return found->second.closes;
}

void KeptCloses::Keep(const std::string& share, std::vector<DatedClose> closes) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto now = clock_();
    if (kept_.size() >= kMaxShares && kept_.count(share) == 0) {
        kept_.erase(std::min_element(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) {
            return a.second.at < b.second.at;
        }));
    }
    kept_[share] = {now, std::move(closes)};
}

KeyedSource::KeyedSource(HttpsClient& http, KeyedSourceSettings settings, FailureLog log,
                         MonotonicClock clock)
    : http_(http),
      settings_(std::move(settings)),
      log_(std::move(log)),
      pace_(settings_.pace, clock),
      closes_(std::move(clock)) {
    settings_.base = WithoutTrailingSlash(settings_.base);
}

std::optional<std::vector<DatedClose>> KeyedSource::KeptFor(const std::string& share,
                                                            bool withHistory) {
    return withHistory ? closes_.Find(share) : std::nullopt;
}

std::string KeyedSource::NotAskedFor(int most, int least, int& taken) {
    return keyed::NotAskedBecause(settings_.key, pace_, most, least, settings_.pace, taken);
}

std::string KeyedSource::NotAskedNow(bool withHistory, bool closesKept) {
    const int calls = withHistory && !closesKept ? 2 : 1;
    int taken = 0;
    return NotAskedFor(calls, calls, taken);
}

SourceAnswer KeyedSource::Fail(const std::string& share, const HttpAnswer& failed,
                               const std::string& url, const std::string& why, bool refused) {
    keyed::LogFailure(log_, settings_.key, share, url, failed.status, why);
    SourceAnswer result = FailedRequest(failed, WithoutKey(why, settings_.key));
    result.refused = refused;
    return result;
}

std::vector<DatedClose> KeyedSource::AskCloses(const std::string& share, const std::string& url,
                                               Deadline deadline,
                                               const std::vector<std::string>& headers,
                                               const ClosesReader& read) {
    const HttpAnswer answer = http_.Get(url, deadline, headers);
    if (!answer.completed) {
        keyed::LogFailure(log_, settings_.key, share, url, 0, answer.error);
        return {};
    }
    KeyedClosesReading reading = read(answer);
    if (reading.closes.empty()) {
        keyed::LogFailure(log_, settings_.key, share, url, answer.status, reading.problem);
        return {};
    }
    closes_.Keep(share, reading.closes);
    return std::move(reading.closes);
}

namespace keyed {

nlohmann::json ParseBody(std::string_view body) {
    return nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
}

std::optional<double> NumberOf(const nlohmann::json& value) {
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text.empty()) return std::nullopt;
        char* end = nullptr;
        number = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<std::int32_t> DayOfIsoDate(std::string_view text) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int year = 0;
    unsigned month = 0, day = 0;
    auto read = [](std::string_view part, auto& value) {
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        return error == std::errc() && end == part.data() + part.size();
    };
    if (!read(text.substr(0, 4), year) || !read(text.substr(5, 2), month) ||
        !read(text.substr(8, 2), day)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                                           std::chrono::day{day}};
    if (!date.ok()) return std::nullopt;
    return static_cast<std::int32_t>(std::chrono::sys_days(date).time_since_epoch().count());
}

std::string PriceText(double price) { return FormatPrice(price, std::abs(price) < 1 ? 4 : 2); }

std::string ChangeText(double change) { return SignedChange(change, 2); }

std::string NotAskedBecause(const std::string& key, CallPace& pace, int most, int least,
                            const PaceLimits& limits, int& taken) {
    taken = 0;
    if (key.empty()) return "no key given";
    taken = pace.TakeUpTo(most, least);
    if (taken > 0 || most <= 0) return {};
    std::string pace_text;
    if (limits.perMinute > 0) pace_text = std::to_string(limits.perMinute) + " a minute";
    if (limits.perDay > 0) {
        pace_text += (pace_text.empty() ? "" : ", ") + std::to_string(limits.perDay) + " a day";
    }
    return "not asked: over its pace of " + pace_text;
}

void LogFailure(const FailureLog& log, const std::string& key, const std::string& subject,
                const std::string& url, long status, const std::string& reason) {
    if (!log) return;
    log({subject, WithoutKey(AddressForLog(url), key), status, WithoutKey(reason, key)});
}

}  // namespace keyed
}  // namespace quotelark::quoteserver
