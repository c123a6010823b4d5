// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveJson.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Text.h"

namespace quotelark::quoteserver {

namespace {

using Json = nlohmann::json;

// The member of an object, or null when the value is no object or has no such member.
const Json& Member(const Json& value, const char* name) {
    // Static because the function returns a reference, which must outlive the call. Other results
    // point into the parsed document, so that has to stay alive while they are used.
    static const Json none;
    if (!value.is_object()) return none;
    auto it = value.find(name);
    return it == value.end() ? none : *it;
}

// Member's counterpart for arrays: null when the value is no array or is too short.
const Json& Element(const Json& value, std::size_t index) {
    static const Json none;
    if (!value.is_array() || index >= value.size()) return none;
    return value[index];
}

Json Parse(std::string_view text) {
    // Without exceptions, text that does not parse gives a discarded value, which each reader
    // tests for first.
    return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

// Whether the body was no JSON at all, a reading's kind NotJson then (where it has kinds).
template <typename Reading>
bool NotJson(const Json& json, Reading& reading) {
    if (!json.is_discarded()) return false;
    if constexpr (requires { reading.kind; }) reading.kind = Reading::Kind::NotJson;
    reading.problem = "the answer is not JSON";
    return true;
}

// Times further from 1970 than this (about 2,000 years) are no times of a price.
constexpr std::int64_t kTimeLimit = std::int64_t{1} << 36;

// An integer no further from 0 than the limit; nothing for any other value.
std::optional<std::int64_t> SmallInteger(const Json& value, std::int64_t limit) {
    // Unsigned values are handled first because is_number_integer is true for them too, and one
    // above the signed range would turn negative when read as int64.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(limit)) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    // Numbers with a fraction or exponent are stored as floating point and are refused here, even
    // when their value is whole.
    if (!value.is_number_integer()) return std::nullopt;
    const auto n = value.get<std::int64_t>();
    if (n < -limit || n > limit) return std::nullopt;
    return n;
}

// A finite number; nothing for any other value.
std::optional<double> FiniteNumber(const Json& value) {
    if (!value.is_number() || !std::isfinite(value.get<double>())) return std::nullopt;
    return value.get<double>();
}

// The price's decimals, currency and time from an object of the chart source's answers (a
// chart's meta, an item of a quote answer), where they are given and usable.
template <typename Reading>
void ReadPriceDetails(const Json& object, Reading& reading) {
    if (auto hint = SmallInteger(Member(object, "priceHint"), 8); hint && *hint >= 0) {
        reading.priceHint = static_cast<int>(*hint);
    }
    if (const Json& v = Member(object, "currency"); v.is_string())
        reading.currency = v.get<std::string>();
    if (auto time = SmallInteger(Member(object, "regularMarketTime"), kTimeLimit);
        time && *time > 0) {
        reading.marketTime = *time;
    }
}

// Sorts by day and keeps one close per day, the last one given for it.
void OnePerDay(std::vector<DatedClose>& closes) {
    // The sort must be stable: closes of the same day keep the order they were given in, so the
    // loop below can let the last one win.
    std::stable_sort(closes.begin(), closes.end(),
                     [](const DatedClose& a, const DatedClose& b) { return a.day < b.day; });
    std::vector<DatedClose> kept;
    for (const DatedClose& close : closes) {
        if (!kept.empty() && kept.back().day == close.day) {
            kept.back() = close;
        } else {
            kept.push_back(close);
        }
    }
    closes = std::move(kept);
}

}  // namespace

ChartReading ReadChartAnswer(std::string_view text) {
    ChartReading reading;
    const Json json = Parse(text);
    if (NotJson(json, reading)) return reading;
    const Json& chart = Member(json, "chart");
    const Json& result = Element(Member(chart, "result"), 0);
    if (!result.is_object()) {
        const Json& error = Member(chart, "error");
        const Json& code = Member(error, "code");
        const Json& description = Member(error, "description");
        if (code.is_string() && code.get<std::string>() == "Not Found") {
            reading.kind = ChartReading::Kind::NotFound;
            reading.problem =
                description.is_string() ? description.get<std::string>() : std::string("Not Found");
        } else {
            reading.kind = ChartReading::Kind::Unusable;
            reading.problem = code.is_string() ? "error " + code.get<std::string>()
                                               : std::string("no chart result in the answer");
        }
        return reading;
    }

    const Json& meta = Member(result, "meta");
    const std::optional<double> price = FiniteNumber(Member(meta, "regularMarketPrice"));
    if (!price || *price < 0) {
        reading.kind = ChartReading::Kind::Unusable;
        reading.problem = "no regularMarketPrice in the answer";
        return reading;
    }
    reading.kind = ChartReading::Kind::Quote;
    reading.price = *price;
    ReadPriceDetails(meta, reading);
    if (const Json& v = Member(meta, "symbol"); v.is_string())
        reading.symbol = v.get<std::string>();
    // An offset beyond a day is no time zone: the dates stay in UTC then.
    if (auto offset = SmallInteger(Member(meta, "gmtoffset"), 86400)) reading.gmtOffset = *offset;
    // The regular period of the exchange's day: when the regular price can change. An answer
    // without a whole, ordered one has none.
    const Json& regular = Member(Member(meta, "currentTradingPeriod"), "regular");
    const auto start = SmallInteger(Member(regular, "start"), kTimeLimit);
    const auto end = SmallInteger(Member(regular, "end"), kTimeLimit);
    if (start && end && *start > 0 && *end > *start && *end - *start <= 86400) {
        reading.regular.start = *start;
        reading.regular.end = *end;
        reading.regular.gmtOffset =
            SmallInteger(Member(regular, "gmtoffset"), 86400).value_or(reading.gmtOffset);
    }

    const Json& times = Member(result, "timestamp");
    const Json& closes = Member(Element(Member(Member(result, "indicators"), "quote"), 0), "close");
    if (times.is_array() && closes.is_array()) {
        const std::size_t count = std::min(times.size(), closes.size());
        reading.closes.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const Json& time = times[i];
            const Json& close = closes[i];
            const std::optional<std::int64_t> seconds = SmallInteger(time, kTimeLimit);
            const std::optional<double> value = FiniteNumber(close);
            if (!seconds || !value) continue;  // a null close
            reading.closes.push_back(
                {static_cast<std::int32_t>(FloorDiv(*seconds + reading.gmtOffset, 86400)), *value});
        }
        OnePerDay(reading.closes);
    }
    return reading;
}

SearchReading ReadSearchAnswer(std::string_view text) {
    SearchReading reading;
    const Json json = Parse(text);
    if (NotJson(json, reading)) return reading;
    const Json& quotes = Member(json, "quotes");
    if (!quotes.is_array()) {
        reading.kind = SearchReading::Kind::Unusable;
        reading.problem = "no quotes in the answer";
        return reading;
    }
    reading.kind = SearchReading::Kind::Quotes;
    auto textOf = [](const Json& item, const char* name) {
        const Json& value = Member(item, name);
        return value.is_string() ? value.get<std::string>() : std::string();
    };
    for (const Json& item : quotes) {
        SearchQuoteItem quote;
        quote.symbol = textOf(item, "symbol");
        if (quote.symbol.empty()) continue;
        quote.name = textOf(item, "longname");
        if (quote.name.empty()) quote.name = textOf(item, "shortname");
        quote.exchange = textOf(item, "exchange");
        quote.quoteType = textOf(item, "quoteType");
        reading.quotes.push_back(std::move(quote));
    }
    return reading;
}

// Strips the dress from a written amount and returns its digits as text, so no precision is lost:
// " $1,234.50 " becomes "1234.50". Signs, letters and a second point give nothing.
std::optional<std::string> PlainAmount(std::string_view text) {
    std::string plain;
    bool point = false, digit = false;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && text[i] == '$') ++i;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
            plain.push_back(c);
        } else if (c == ',' && digit && !point) {
            continue;
        } else if (c == '.' && !point) {
            point = true;
            plain.push_back(c);
        } else if (c == ' ' && text.find_first_not_of(' ', i) == std::string_view::npos) {
            break;
        } else {
            return std::nullopt;
        }
    }
    // The digit test comes first and ensures that plain is not empty when back() is called. "12."
    // is refused, while ".5" passes.
    if (!digit || plain.back() == '.') return std::nullopt;
    return plain;
}

std::optional<std::int32_t> DayOfUsDate(std::string_view text) {
    // MM/DD/YYYY, exactly.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
    auto number = [&](std::size_t from, std::size_t length) -> int {
        int value = 0;
        for (std::size_t i = from; i < from + length; ++i) {
            // -1 can stand for a character that is no digit because the digits alone never give a
            // negative number.
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int m = number(0, 2), d = number(3, 2), y = number(6, 4);
    if (m < 0 || d < 0 || y < 0) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{y},
                                           std::chrono::month{static_cast<unsigned>(m)},
                                           std::chrono::day{static_cast<unsigned>(d)}};
    // The calendar check refuses dates such as 02/30/2026 or a month of 13, which pass the digit
    // test.
    if (!date.ok()) return std::nullopt;
    return static_cast<std::int32_t>(std::chrono::sys_days(date).time_since_epoch().count());
}

BatchQuoteReading ReadBatchQuoteAnswer(std::string_view text) {
    BatchQuoteReading reading;
    const Json json = Parse(text);
    if (NotJson(json, reading)) return reading;
    const Json& response = Member(json, "quoteResponse");
    const Json& result = Member(response, "result");
    if (!result.is_array()) {
        // {"finance":{"result":null,"error":{"code":"Unauthorized",...}}}, as the chart's.
        const Json& code = Member(Member(Member(json, "finance"), "error"), "code");
        const Json& error = code.is_string() ? code : Member(Member(response, "error"), "code");
        reading.problem = error.is_string() ? "error " + error.get<std::string>()
                                            : std::string("no quote result in the answer");
        return reading;
    }
    reading.kind = BatchQuoteReading::Kind::Quotes;
    for (const Json& quote : result) {
        BatchQuoteItem item;
        const Json& symbol = Member(quote, "symbol");
        const std::optional<double> price = FiniteNumber(Member(quote, "regularMarketPrice"));
        if (!symbol.is_string() || !price || *price < 0) continue;
        item.symbol = symbol.get<std::string>();
        item.price = *price;
        ReadPriceDetails(quote, item);
        if (auto offset = SmallInteger(Member(quote, "gmtOffSetMilliseconds"), 86400000)) {
            item.gmtOffset = *offset / 1000;
        }
        item.previousClose = FiniteNumber(Member(quote, "regularMarketPreviousClose"));
        item.change = FiniteNumber(Member(quote, "regularMarketChange"));
        if (const Json& v = Member(quote, "marketState"); v.is_string()) {
            item.marketState = v.get<std::string>();
        }
        reading.items.push_back(std::move(item));
    }
    return reading;
}

NasdaqInfoReading ReadNasdaqInfo(std::string_view text) {
    NasdaqInfoReading reading;
    const Json json = Parse(text);
    if (NotJson(json, reading)) return reading;
    const Json& last = Member(Member(Member(json, "data"), "primaryData"), "lastSalePrice");
    if (!last.is_string()) {
        reading.problem = "no lastSalePrice in the answer";
        return reading;
    }
    std::optional<std::string> plain = PlainAmount(last.get<std::string>());
    if (!plain) {
        reading.problem = "lastSalePrice is no price";
        return reading;
    }
    reading.ok = true;
    reading.price = *plain;
    return reading;
}

NasdaqHistoryReading ReadNasdaqHistory(std::string_view text) {
    NasdaqHistoryReading reading;
    const Json json = Parse(text);
    if (NotJson(json, reading)) return reading;
    const Json& rows = Member(Member(Member(json, "data"), "tradesTable"), "rows");
    if (!rows.is_array()) {
        reading.problem = "no trades table in the answer";
        return reading;
    }
    for (const Json& row : rows) {
        const Json& date = Member(row, "date");
        const Json& close = Member(row, "close");
        if (!date.is_string() || !close.is_string()) continue;
        std::optional<std::int32_t> day = DayOfUsDate(date.get<std::string>());
        std::optional<std::string> amount = PlainAmount(close.get<std::string>());
        if (!day || !amount) continue;
        reading.closes.push_back({*day, std::strtod(amount->c_str(), nullptr)});
    }
    OnePerDay(reading.closes);
    reading.ok = true;
    return reading;
}

}  // namespace quotelark::quoteserver
