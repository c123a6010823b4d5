// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusPage.h"

#include <nlohmann/json.hpp>

#include "Text.h"

namespace quotelark::quoteserver {

namespace {

// Draws one StatusSnapshot in two forms, an HTML page for people and JSON for programs. Both work
// from the snapshot alone, and ages on the page are counted from its own time, not from a clock
// read while drawing. The page leaves out a section with nothing to show, while the JSON keeps its
// lists of sources, choice and served shares even when empty. The words for markets and outcomes
// are shared, so rewording them for the page also changes the JSON values.
constexpr std::size_t kMaxShownText = 240;

// The limit counts characters before escaping, so a long reason from a source cannot stretch the
// table without end.
std::string Escape(const std::string& text) { return EscapeHtml(text, kMaxShownText); }

// Unknown leaves the switch for the return at the end, which also answers for a value outside the
// enum. With no default label, a compiler that warns about switches can point out a new state not
// handled here.
const char* MarketText(MarketState state) {
    switch (state) {
        case MarketState::Open:
            return "open";
        case MarketState::Closed:
            return "closed";
        case MarketState::Unknown:
            break;
    }
    return "unknown";
}

// Failed takes the way out at the end, as Unknown does in MarketText. These words are also the
// values of "lastAnswer" in the JSON.
const char* OutcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Found:
            return "found";
        case Outcome::NotFound:
            return "not found";
        case Outcome::Failed:
            break;
    }
    return "failed";
}

// Escapes its text itself, so callers pass it plain; text already escaped would show its entities.
// Markup cannot be passed through it.
std::string Cell(const std::string& text) { return "<td>" + Escape(text) + "</td>"; }

// 0 stands for a time that never came and must be caught first, or the age would be all the time
// since 1970. With now 1000 and when 940, DurationText gets 60.
std::string AgoText(std::int64_t now, std::int64_t when) {
    if (when == 0) return "never";
    return UtcText(when) + " (" + DurationText(now - when) + " ago)";
}

}  // namespace

std::string StatusHtml(const StatusSnapshot& status) {
    // The refresh tag has the browser load the page again every 30 seconds, so it stays current
    // without a script.
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"refresh\" content=\"30\">"
        "<title>Quotelark quote server</title>"
        "<style>body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
        "td,th{border:1px solid #bbb;padding:.2em .6em;text-align:left}"
        "tr.failed td{color:#a00}</style></head>\n<body>\n"
        "<h1>Quotelark quote server</h1>\n<p id=\"about\">" +
        Escape(status.about) + "</p>\n<table id=\"server\">\n";
    page += "<tr><th>Mode</th><td id=\"mode\">" + Escape(status.mode) + "</td></tr>\n";
    page += "<tr><th>Version</th><td id=\"version\">" + Escape(status.version) + "</td></tr>\n";
    page += "<tr><th>Running for</th><td id=\"uptime\">" + DurationText(status.uptimeSeconds) +
            "</td></tr>\n";
    page += "<tr><th>Now</th><td>" + UtcText(status.now) + "</td></tr>\n";
    // Three states: no value leaves the row out, and only then does the star read held or not
    // held. Testing without the star asks whether there is a value, not whether it is true.
    if (status.cookieAndCrumb) {
        // The choice below gives a plain character pointer, which cannot be added to a literal, so
        // the row starts as a std::string.
        page += std::string("<tr><th>Cookie and crumb</th><td id=\"session\">") +
                (*status.cookieAndCrumb ? "held" : "not held") + "</td></tr>\n";
    }
    // The cache gives two parts of the page: its call counts here, its shares in a table at the
    // end.
    if (status.cache) {
        page += "<tr><th>Upstream calls, last hour</th><td id=\"calls-hour\">" +
                std::to_string(status.cache->callsLastHour) + "</td></tr>\n";
        page += "<tr><th>Upstream calls, last 24 hours</th><td id=\"calls-day\">" +
                std::to_string(status.cache->callsLastDay) + "</td></tr>\n";
    }
    page += "</table>\n";

    if (!status.sources.empty()) {
        page +=
            "<h2>Sources</h2>\n<table id=\"sources\">\n<tr><th>Source</th><th>Last success</th>"
            "<th>Last failure</th><th>Reason</th></tr>\n";
        for (const SourceStatus& source : status.sources) {
            // The name is escaped for the id by hand, since Cell makes a whole table cell and
            // cannot be used inside an attribute.
            page += "<tr id=\"source-" + Escape(source.name) + "\">" + Cell(source.name) +
                    Cell(AgoText(status.now, source.lastSuccess)) +
                    Cell(AgoText(status.now, source.lastFailure)) + Cell(source.failureReason) +
                    "</tr>\n";
        }
        page += "</table>\n";
    }

    if (!status.choice.empty()) {
        page +=
            "<h2>Choice of source</h2>\n<table id=\"choice\">\n<tr><th>Source</th><th>Key</th>"
            "<th>Calls, last minute</th><th>Calls, last 24 hours</th><th>Last failure</th>"
            "<th>Reason</th><th>Resting until</th></tr>\n";
        // A limit of 0 or less means there is none to show: 3 calls with a limit of 60 give "3 of
        // 60", with a limit of 0 just "3".
        auto calls = [](int count, int limit) {
            return std::to_string(count) + (limit > 0 ? " of " + std::to_string(limit) : "");
        };
        for (const ChoiceSourceState& source : status.choice) {
            // keySet counts only when a key is needed. The page tells whether a key is set, not
            // the key.
            const char* key = !source.needsKey ? "none needed" : source.keySet ? "set" : "not set";
            // Not resting is shown as "-", because UtcText would turn the 0 into "never", which
            // reads wrongly under "Resting until".
            page += "<tr id=\"choice-" + Escape(source.name) + "\">" + Cell(source.name) +
                    Cell(key) + Cell(calls(source.callsLastMinute, source.perMinute)) +
                    Cell(calls(source.callsLastDay, source.perDay)) +
                    Cell(AgoText(status.now, source.lastFailure)) + Cell(source.failureReason) +
                    Cell(source.restingUntil == 0 ? "-" : UtcText(source.restingUntil)) + "</tr>\n";
        }
        page += "</table>\n";
    }
    if (!status.servedBy.empty()) {
        page +=
            "<h2>Served by</h2>\n<table id=\"served\">\n<tr><th>Share</th><th>Source</th>"
            "<th>Last price</th></tr>\n";
        for (const ServedShare& share : status.servedBy) {
            page += "<tr id=\"served-" + Escape(share.symbol) + "\">" + Cell(share.symbol) +
                    Cell(share.sourceName) + Cell(AgoText(status.now, share.at)) + "</tr>\n";
        }
        page += "</table>\n";
    }

    if (status.search) {
        const SearchStatus& search = *status.search;
        page += "<h2>Searches</h2>\n<table id=\"searches\">\n";
        // Here the limit is shown whatever its value, unlike in the table of choice, where 0 hides
        // it.
        page += "<tr><th>Upstream searches, last minute</th><td id=\"search-calls-minute\">" +
                std::to_string(search.callsLastMinute) + " of at most " +
                std::to_string(search.maxPerMinute) + "</td></tr>\n";
        page += "<tr><th>Upstream searches, last hour</th><td id=\"search-calls-hour\">" +
                std::to_string(search.callsLastHour) + "</td></tr>\n";
        page += "<tr><th>Upstream searches, last 24 hours</th><td id=\"search-calls-day\">" +
                std::to_string(search.callsLastDay) + "</td></tr>\n";
        page += "<tr><th>Searches asked</th><td id=\"search-asked\">" +
                std::to_string(search.asked) + "</td></tr>\n";
        page += "<tr><th>Refused for the limit a minute</th><td id=\"search-limited\">" +
                std::to_string(search.limited) + "</td></tr>\n";
        page += "<tr><th>Answers kept</th><td id=\"search-kept\">" + std::to_string(search.kept) +
                " of at most " + std::to_string(search.maxQueries) + "</td></tr>\n";
        page += "<tr><th>Last success</th><td id=\"search-success\">" +
                AgoText(status.now, search.lastSuccess) + "</td></tr>\n";
        page += "<tr><th>Last failure</th><td id=\"search-failure\">" +
                AgoText(status.now, search.lastFailure) + "</td></tr>\n";
        // Cell brings its own td, so this row adds none and its value has no id, unlike the rows
        // above.
        page += "<tr><th>Reason</th>" + Cell(search.failureReason) + "</tr>\n";
        page += "</table>\n";
    }

    if (status.cache) {
        page += "<h2>Shares (" + std::to_string(status.cache->shares.size()) + " of at most " +
                std::to_string(status.cache->maxSymbols) +
                ")</h2>\n<table id=\"shares\">\n<tr><th>Share</th><th>Price</th><th>Market</th>"
                "<th>Last answer</th><th>Age</th><th>Next asked in</th></tr>\n";
        for (const CachedShare& share : status.cache->shares) {
            // The parts add up: a failure with the reason "timeout" and an older price kept gives
            // "failed: timeout (the last good price stands in)".
            std::string answer = OutcomeText(share.outcome);
            if (!share.reason.empty()) answer += ": " + share.reason;
            if (share.standIn) answer += " (the last good price stands in)";
            std::string price = share.price.empty() ? "-" : share.price;
            // The currency follows only a real price, so a share without one shows "-" and not "-
            // USD".
            if (!share.currency.empty() && !share.price.empty()) price += " " + share.currency;
            // A negative age marks a share with no answer yet. Its answer text built above is then
            // dropped for "being asked", and neither of its durations is handed to DurationText.
            const bool asked = share.ageSeconds >= 0;
            // NotFound gets the class "failed" as well, and the style at the top colours the cells
            // of such rows red.
            page += std::string("<tr class=\"") +
                    (share.outcome == Outcome::Found ? "found" : "failed") + "\" id=\"share-" +
                    Escape(share.symbol) + "\">" + Cell(share.symbol) + Cell(price) +
                    Cell(MarketText(share.market)) + Cell(asked ? answer : "being asked") +
                    Cell(asked ? DurationText(share.ageSeconds) : "-") +
                    Cell(asked ? DurationText(share.nextAskSeconds) : "-") + "</tr>\n";
        }
        page += "</table>\n";
    }
    page +=
        "<p>The same facts as JSON: <a href=\"/status.json\">/status.json</a></p>\n"
        "</body></html>\n";
    return page;
}

// Values not known are written as null, but a part of the snapshot that is absent, such as the
// cache or the search, leaves its keys out altogether. A reader has to allow for both.
std::string StatusJson(const StatusSnapshot& status) {
    using Json = nlohmann::json;
    // Turns 0 into null so that a reader does not take it for a moment in 1970. Both branches are
    // Json because the two sides of a choice need one type.
    auto when = [](std::int64_t seconds) { return seconds == 0 ? Json() : Json(seconds); };
    // A braced list whose elements are all pairs led by a string becomes an object. The library
    // keeps an object's keys sorted by name, so the order written here is not the order printed.
    Json json = {{"mode", status.mode},
                 {"version", status.version},
                 {"now", status.now},
                 {"uptimeSeconds", status.uptimeSeconds}};
    // Set before the loop so that a snapshot without sources gives [] and not a missing key.
    json["sources"] = Json::array();
    for (const SourceStatus& source : status.sources) {
        // Reasons go out whole here; the limit of 240 characters holds for the page alone.
        json["sources"].push_back({{"name", source.name},
                                   {"lastSuccess", when(source.lastSuccess)},
                                   {"lastFailure", when(source.lastFailure)},
                                   {"lastFailureReason", source.failureReason},
                                   {"calls", source.calls}});
    }
    json["choice"] = Json::array();
    for (const ChoiceSourceState& source : status.choice) {
        // The same rule as on the page: a limit of 0 or less is none, here written as null.
        auto limit = [](int value) { return value > 0 ? Json(value) : Json(); };
        json["choice"].push_back({{"name", source.name},
                                  {"needsKey", source.needsKey},
                                  {"keySet", source.keySet},
                                  {"callsLastMinute", source.callsLastMinute},
                                  {"callsLast24Hours", source.callsLastDay},
                                  {"maxCallsPerMinute", limit(source.perMinute)},
                                  {"maxCallsPerDay", limit(source.perDay)},
                                  {"lastFailure", when(source.lastFailure)},
                                  {"lastFailureReason", source.failureReason},
                                  {"restingUntil", when(source.restingUntil)}});
    }
    json["servedBy"] = Json::array();
    for (const ServedShare& share : status.servedBy) {
        // The time goes out as it is, without the turn from 0 to null that the other times get.
        json["servedBy"].push_back({{"symbol", share.symbol},
                                    {"source", share.source},
                                    {"sourceName", share.sourceName},
                                    {"at", share.at}});
    }
    // true, false or null, where null is the case in which the page leaves the row out.
    json["cookieAndCrumbHeld"] = status.cookieAndCrumb ? Json(*status.cookieAndCrumb) : Json();
    if (status.cache) {
        json["upstreamCalls"] = {{"lastHour", status.cache->callsLastHour},
                                 {"last24Hours", status.cache->callsLastDay}};
        json["maxShares"] = status.cache->maxSymbols;
        json["shares"] = Json::array();
        for (const CachedShare& share : status.cache->shares) {
            // The same test as on the page. Until the first answer, the outcome and both durations
            // are null, so the negative age does not get out as a number.
            const bool asked = share.ageSeconds >= 0;
            json["shares"].push_back(
                {{"symbol", share.symbol},
                 {"price", share.price.empty() ? Json() : Json(share.price)},
                 {"currency", share.currency},
                 {"market", MarketText(share.market)},
                 {"lastAnswer", asked ? Json(OutcomeText(share.outcome)) : Json()},
                 {"reason", share.reason},
                 {"lastGoodPriceStandsIn", share.standIn},
                 {"ageSeconds", asked ? Json(share.ageSeconds) : Json()},
                 {"nextAskedInSeconds", asked ? Json(share.nextAskSeconds) : Json()}});
        }
    }
    if (status.search) {
        const SearchStatus& search = *status.search;
        // The inner braces make "upstreamCalls" an object of its own, with the same names for the
        // hour and the day as the cache's counts at the top level.
        json["search"] = {{"upstreamCalls",
                           {{"lastMinute", search.callsLastMinute},
                            {"lastHour", search.callsLastHour},
                            {"last24Hours", search.callsLastDay}}},
                          {"maxUpstreamCallsPerMinute", search.maxPerMinute},
                          {"asked", search.asked},
                          {"refusedForTheLimit", search.limited},
                          {"answersKept", search.kept},
                          {"maxAnswersKept", search.maxQueries},
                          {"lastSuccess", when(search.lastSuccess)},
                          {"lastFailure", when(search.lastFailure)},
                          {"lastFailureReason", search.failureReason}};
    }
    // Text that is not UTF-8 (a reason quoting a source) is replaced, not thrown on.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace quotelark::quoteserver
