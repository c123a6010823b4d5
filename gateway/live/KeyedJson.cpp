// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyedJson.h"

#include <algorithm>

#include "KeyedCommon.h"
#include "Text.h"

namespace quotelark::quoteserver {

namespace {

using Json = nlohmann::json;
using namespace keyed;

// The member of an object; nullptr when the value is no object or has no such member.
const Json* Member(const Json& json, const char* name) {
    if (!json.is_object()) return nullptr;
    const auto found = json.find(name);
    return found == json.end() ? nullptr : &*found;
}

std::string TextOf(const Json& json, const char* name) {
    const Json* member = Member(json, name);
    return member != nullptr && member->is_string() ? member->get<std::string>() : std::string();
}

std::optional<double> NumberAt(const Json& json, const char* name) {
    const Json* member = Member(json, name);
    return member == nullptr ? std::nullopt : NumberOf(*member);
}

// Oldest first, one a day (the last given for a day).
std::vector<DatedClose> InOrder(std::vector<DatedClose> closes) {
    std::stable_sort(closes.begin(), closes.end(),
                     [](const DatedClose& a, const DatedClose& b) { return a.day < b.day; });
    std::vector<DatedClose> ordered;
    for (const DatedClose& close : closes) {
        if (!ordered.empty() && ordered.back().day == close.day) {
            ordered.back() = close;
        } else {
            ordered.push_back(close);
        }
    }
    return ordered;
}

KeyedQuoteReading NoPrice(std::string problem) {
    KeyedQuoteReading reading;
    reading.problem = std::move(problem);
    return reading;
}

KeyedQuoteReading Price(double price, std::optional<double> change) {
    KeyedQuoteReading reading;
    reading.kind = KeyedQuoteReading::Kind::Price;
    reading.quote.price = PriceText(price);
    if (change) reading.quote.change = ChangeText(*change);
    return reading;
}

}  // namespace

KeyedQuoteReading ReadFinnhubQuote(std::string_view text) {
    const Json json = ParseBody(text);
    if (!json.is_object()) return NoPrice("the answer is not a JSON object");
    const std::optional<double> price = NumberAt(json, "c");
    // An unknown symbol is answered with zeros.
    if (!price || *price <= 0) return NoPrice("no price in the answer");
    KeyedQuoteReading reading = Price(*price, NumberAt(json, "d"));
    if (const auto time = NumberAt(json, "t"); time && *time > 0 && *time < 1e12) {
        reading.quote.marketTime = static_cast<std::int64_t>(*time);
    }
    return reading;
}

std::string FinnhubError(std::string_view text) {
    const Json json = ParseBody(text);
    if (json.is_discarded()) return "the answer is not JSON";
    const std::string error = TextOf(json, "error");
    return error.empty() ? "not a success" : error;
}

KeyedClosesReading ReadFinnhubCandles(std::string_view text) {
    KeyedClosesReading reading;
    const Json json = ParseBody(text);
    const Json* closes = Member(json, "c");
    const Json* times = Member(json, "t");
    if (TextOf(json, "s") != "ok" || closes == nullptr || times == nullptr || !closes->is_array() ||
        !times->is_array() || closes->size() != times->size()) {
        reading.problem = "no daily closes in the answer";
        return reading;
    }
    std::vector<DatedClose> all;
    for (std::size_t i = 0; i < closes->size(); ++i) {
        const std::optional<double> close = NumberOf((*closes)[i]);
        const std::optional<double> time = NumberOf((*times)[i]);
        if (!close || !time || *time < -1e12 || *time > 1e12) continue;
        all.push_back(
            {static_cast<std::int32_t>(FloorDiv(static_cast<std::int64_t>(*time), 86400)), *close});
    }
    reading.closes = InOrder(std::move(all));
    if (reading.closes.empty()) reading.problem = "no daily closes in the answer";
    return reading;
}

namespace {

// One quote of Twelve Data, or its error.
KeyedQuoteReading TwelveDataQuoteOf(const Json& json) {
    if (!json.is_object()) {
        return NoPrice(json.is_discarded() ? "the answer is not JSON"
                                           : "the answer is not a JSON object");
    }
    if (TextOf(json, "status") == "error") {
        const long code = static_cast<long>(NumberAt(json, "code").value_or(0));
        const std::string message = TextOf(json, "message");
        KeyedQuoteReading reading = NoPrice((message.empty() ? std::string("an error") : message) +
                                            " (code " + std::to_string(code) + ")");
        // 403 is its answer for a market outside the key's plan: no refusal of the source.
        if (code == 401 || code == 429) reading.kind = KeyedQuoteReading::Kind::Refused;
        if (code == 404 || (code == 400 && message.find("not found") != std::string::npos)) {
            reading.kind = KeyedQuoteReading::Kind::NotFound;
        }
        return reading;
    }
    const std::optional<double> price = NumberAt(json, "close");
    if (!price || *price <= 0) return NoPrice("no price in the answer");
    KeyedQuoteReading reading = Price(*price, NumberAt(json, "change"));
    reading.quote.currency = TextOf(json, "currency");
    for (const char* field : {"last_quote_at", "timestamp"}) {
        if (const auto time = NumberAt(json, field); time && *time > 0 && *time < 1e12) {
            reading.quote.marketTime = static_cast<std::int64_t>(*time);
            break;
        }
    }
    return reading;
}

}  // namespace

KeyedQuoteReading ReadTwelveDataQuote(std::string_view text) {
    return TwelveDataQuoteOf(ParseBody(text));
}

TwelveDataQuotesReading ReadTwelveDataQuotes(std::string_view text) {
    TwelveDataQuotesReading reading;
    const Json json = ParseBody(text);
    // An error of the whole request has its status at the top, as has anything but an object
    // of objects.
    const bool bySymbol =
        json.is_object() && !json.empty() && !json.contains("status") &&
        std::all_of(json.begin(), json.end(), [](const Json& value) { return value.is_object(); });
    if (!bySymbol) {
        reading.whole = TwelveDataQuoteOf(json);
        if (reading.whole.kind == KeyedQuoteReading::Kind::Price) {
            reading.whole = NoPrice("not one quote for each symbol asked");
        }
        return reading;
    }
    reading.bySymbol = true;
    for (const auto& [symbol, quote] : json.items()) {
        reading.quotes.emplace(UpperCase(symbol), TwelveDataQuoteOf(quote));
    }
    return reading;
}

KeyedClosesReading ReadTwelveDataSeries(std::string_view text) {
    KeyedClosesReading reading;
    const Json json = ParseBody(text);
    const Json* values = Member(json, "values");
    if (TextOf(json, "status") != "ok" || values == nullptr || !values->is_array()) {
        const std::string message = TextOf(json, "message");
        reading.problem = message.empty() ? "no daily closes in the answer" : message;
        return reading;
    }
    std::vector<DatedClose> all;
    for (const Json& row : *values) {
        const std::optional<std::int32_t> day = DayOfIsoDate(TextOf(row, "datetime"));
        const std::optional<double> close = NumberAt(row, "close");
        if (day && close) all.push_back({*day, *close});
    }
    reading.closes = InOrder(std::move(all));
    if (reading.closes.empty()) reading.problem = "no daily closes in the answer";
    return reading;
}

KeyedQuoteReading ReadAlphaVantageQuote(std::string_view text) {
    const Json json = ParseBody(text);
    if (!json.is_object()) {
        return NoPrice(json.is_discarded() ? "the answer is not JSON"
                                           : "the answer is not a JSON object");
    }
    for (const char* field : {"Note", "Information"}) {
        if (const std::string note = TextOf(json, field); !note.empty()) {
            KeyedQuoteReading reading = NoPrice(note);
            reading.kind = KeyedQuoteReading::Kind::Refused;
            return reading;
        }
    }
    if (const std::string error = TextOf(json, "Error Message"); !error.empty()) {
        return NoPrice(error);
    }
    const Json* global = Member(json, "Global Quote");
    if (global == nullptr || !global->is_object()) return NoPrice("no quote in the answer");
    // {"Global Quote":{}} for a symbol it does not carry: no price, as it may be carried under
    // another symbol elsewhere.
    const std::optional<double> price = NumberAt(*global, "05. price");
    if (!price || *price <= 0) return NoPrice("no price in the answer");
    return Price(*price, NumberAt(*global, "09. change"));
}

KeyedClosesReading ReadAlphaVantageSeries(std::string_view text) {
    KeyedClosesReading reading;
    const Json json = ParseBody(text);
    const Json* days = Member(json, "Time Series (Daily)");
    if (days == nullptr || !days->is_object()) {
        std::string note = TextOf(json, "Note");
        if (note.empty()) note = TextOf(json, "Information");
        if (note.empty()) note = TextOf(json, "Error Message");
        reading.problem = note.empty() ? "no daily closes in the answer" : note;
        return reading;
    }
    std::vector<DatedClose> all;
    for (const auto& [date, row] : days->items()) {
        const std::optional<std::int32_t> day = DayOfIsoDate(date);
        const std::optional<double> close = NumberAt(row, "4. close");
        if (day && close) all.push_back({*day, *close});
    }
    reading.closes = InOrder(std::move(all));
    if (reading.closes.empty()) reading.problem = "no daily closes in the answer";
    return reading;
}

}  // namespace quotelark::quoteserver
