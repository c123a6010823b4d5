// SPDX-License-Identifier: GPL-3.0-or-later
#include "NasdaqSource.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "LiveJson.h"
#include "SourceRequests.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

std::string DateText(std::int32_t day) {
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

}  // namespace

NasdaqSource::NasdaqSource(HttpsClient& http, std::string base, FailureLog log, DateClock today)
    : http_(http),
      base_(WithoutTrailingSlash(std::move(base))),
      log_(std::move(log)),
      today_(std::move(today)) {}

SourceAnswer NasdaqSource::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                        Deadline deadline) {
    const std::string code = HttpsClient::Escape(UpperCase(symbol.code));
    const std::string name = symbol.Key();
    auto log = [&](const std::string& url, long status, const std::string& reason) {
        if (log_) log_({name, url, status, reason});
    };

    const std::string infoUrl = base_ + "/api/quote/" + code + "/info?assetclass=stocks";
    const HttpAnswer info = http_.Get(infoUrl, deadline);
    std::string problem;
    NasdaqInfoReading reading;
    if (!info.completed) {
        problem = info.error;
    } else if (info.status != 200) {
        problem = "not a success";
    } else if (reading = ReadNasdaqInfo(info.body); !reading.ok) {
        problem = reading.problem;
    }
    if (!problem.empty()) {
        log(infoUrl, info.status, problem);
        return FailedRequest(info, "fallback: " + problem);
    }

    ShareQuote quote;
    quote.price = reading.price;
    quote.currency = "USD";
    if (withHistory) {
        const std::int32_t today = today_();
        const std::chrono::year_month_day to{std::chrono::sys_days{std::chrono::days{today}}};
        const std::chrono::year_month_day yearAgo = to - std::chrono::years{1};
        const std::int32_t from = static_cast<std::int32_t>(
            (yearAgo.ok()
                 ? std::chrono::sys_days(yearAgo)
                 : std::chrono::sys_days(yearAgo.year() / yearAgo.month() / std::chrono::last))
                .time_since_epoch()
                .count());
        const std::string historyUrl = base_ + "/api/quote/" + code +
                                       "/historical?assetclass=stocks&fromdate=" + DateText(from) +
                                       "&todate=" + DateText(today) + "&limit=9999";
        const HttpAnswer history = http_.Get(historyUrl, deadline);
        NasdaqHistoryReading closes;
        if (!history.completed) {
            log(historyUrl, history.status, history.error);
        } else if (history.status != 200) {
            log(historyUrl, history.status, "not a success");
        } else if (closes = ReadNasdaqHistory(history.body); !closes.ok) {
            log(historyUrl, history.status, closes.problem);
        } else {
            quote.closes = std::move(closes.closes);
        }
    }
    return SourceAnswer::Found(std::move(quote));
}

}  // namespace quotelark::quoteserver
