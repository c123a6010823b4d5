// SPDX-License-Identifier: GPL-3.0-or-later
// The status page and /status.json, written from snapshots made by hand: what the page escapes,
// and the JSON's shape in each mode.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "StatusPage.h"

namespace quotelark::quoteserver {
namespace {

using Json = nlohmann::json;

// Checks the status output as pure functions of a snapshot, with no server and no clock.
// EscapeHtml is tried alone first; then one hand-made live snapshot goes through both StatusHtml
// and StatusJson, so the page and the JSON are compared with the same values. Its texts hold
// markup on purpose, which the page must escape and the JSON must carry unchanged. The last tests
// use nearly empty snapshots to fix what is null, what is an empty array and what is left out.
TEST(EscapeHtmlTest, MarkupIsEscapedControlsLeftOutAndTheLengthKept) {
    const struct {
        // A std::string and not a C string, because one case has a zero byte inside; it is built
        // with its length, 3, and must come out as "ab".
        std::string text;
        // Applies to the input: of "<<<<" with a limit of 2, two characters are kept and become
        // eight characters of HTML. Cutting after escaping could leave half an entity.
        std::size_t max;
        const char* html;
    } cases[] = {
        {"Vodafone Group", 64, "Vodafone Group"},
        {"<script>alert(1)</script>", 64, "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"A & B \"C\" 'D'", 64, "A &amp; B &quot;C&quot; &#39;D&#39;"},
        {"line\r\nbreak\ttab\x01", 64, "linebreaktab"},
        {"abcdef", 3, "abc"},
        {"<<<<", 2, "&lt;&lt;"},             // the limit counts the text, not what it becomes
        {"caf\xc3\xa9", 64, "caf\xc3\xa9"},  // UTF-8 passes
        {"", 64, ""},
        {std::string("a\0b", 3), 64, "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeHtml(c.text, c.max), c.html) << c.text;
}

StatusSnapshot LiveSnapshot() {
    StatusSnapshot status;
    status.mode = "live";
    status.version = "3.1";
    // The times below are set against this moment, 2026-12-16 10:13:20 UTC. The share served at
    // 1797415980 is therefore 20 seconds old, and the rest until 1797416060 has 60 seconds to go.
    status.now = 1797416000;
    status.uptimeSeconds = 3725;
    status.about = "About <this> server";
    // The fields are name, last success, last failure, reason and calls. A time of 0 means it has
    // not happened; each entry has one such time, so both nulls are tested.
    status.sources = {{"primary: chart answers", 1797415990, 0, "", 12},
                      {"fallback for US shares", 0, 1797415000, "no network: <x>", 3}};
    status.cookieAndCrumb = true;
    CacheStatus cache;
    cache.callsLastHour = 15;
    cache.callsLastDay = 40;
    cache.maxSymbols = 500;
    CachedShare found;
    found.symbol = "GB:VOD";
    found.outcome = Outcome::Found;
    found.price = "72.46";
    found.currency = "GBp";
    found.market = MarketState::Open;
    found.ageSeconds = 20;
    found.nextAskSeconds = 40;
    // Only the symbol is set, so the defaults of CachedShare decide what is shown. Its markup
    // tests the escaping in the table of shares.
    CachedShare waiting;  // asked for, no upstream answer yet
    waiting.symbol = "US:<B>";
    cache.shares = {found, waiting};
    status.cache = cache;
    SearchStatus search;
    search.callsLastMinute = 1;
    search.maxPerMinute = 30;
    search.asked = 4;
    search.kept = 2;
    search.maxQueries = 1000;
    search.lastSuccess = 1797415900;
    status.search = search;
    // Only the name is set: a source without a key, without limits and without a failure.
    ChoiceSourceState yahoo;
    yahoo.name = "yahoo";
    ChoiceSourceState twelve;
    twelve.name = "twelvedata";
    twelve.needsKey = true;
    twelve.keySet = true;
    twelve.callsLastMinute = 2;
    twelve.callsLastDay = 9;
    twelve.perMinute = 8;
    twelve.perDay = 800;
    twelve.lastFailure = 1797415500;
    twelve.failureReason = "run out of <credits> (code 429)";
    twelve.restingUntil = 1797416060;
    // Needs a key but has none, and has a limit per day but none per minute, so its row must show
    // "0" beside "0 of 25".
    ChoiceSourceState alpha;
    alpha.name = "alphavantage";
    alpha.needsKey = true;
    alpha.perDay = 25;
    // The tests index the JSON by this order: 0 is yahoo, 1 is twelvedata.
    status.choice = {yahoo, twelve, alpha};
    status.servedBy = {{"GB:VOD", "twelvedata", 1797415980, "Twelve Data"}};
    return status;
}

TEST(StatusPageTest, ThePageEscapesWhatTheSourcesAndSharesSay) {
    const std::string page = StatusHtml(LiveSnapshot());
    EXPECT_NE(page.find("no network: &lt;x&gt;"), std::string::npos) << page;
    EXPECT_NE(page.find("US:&lt;B&gt;"), std::string::npos) << page;
    EXPECT_NE(page.find("About &lt;this&gt; server"), std::string::npos) << page;
    // Finding the escaped form is not enough, as the raw text could still stand elsewhere in the
    // page.
    EXPECT_EQ(page.find("<x>"), std::string::npos);
    EXPECT_EQ(page.find("<B>"), std::string::npos);
    // No text in the snapshot holds a script tag, so this also keeps the page's own markup free of
    // scripts.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("run out of &lt;credits&gt; (code 429)"), std::string::npos) << page;
}

TEST(StatusPageTest, TheChoiceOfSourceShowsEachSourcesStateAndWhoServedEachShare) {
    const std::string page = StatusHtml(LiveSnapshot());
    // The complete row of a source with nothing to report: no limit gives a bare count without
    // "of", no failure gives "never", and no rest gives "-".
    EXPECT_NE(page.find("<tr id=\"choice-yahoo\"><td>yahoo</td><td>none needed</td><td>0</td>"
                        "<td>0</td><td>never</td><td></td><td>-</td></tr>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<tr id=\"choice-twelvedata\"><td>twelvedata</td><td>set</td>"
                        "<td>2 of 8</td><td>9 of 800</td>"),
              std::string::npos)
        << page;
    // The end of the rest, 1797416060. The closing tags tie it to the last cell of a row, and no
    // other time in the snapshot matches it.
    EXPECT_NE(page.find("<td>2026-12-16 10:14:20 UTC</td></tr>"), std::string::npos) << page;
    EXPECT_NE(page.find("<tr id=\"choice-alphavantage\"><td>alphavantage</td><td>not set</td>"
                        "<td>0</td><td>0 of 25</td>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<tr id=\"served-GB:VOD\"><td>GB:VOD</td><td>Twelve Data</td>"
                        "<td>2026-12-16 10:13:00 UTC (20 s ago)</td></tr>"),
              std::string::npos)
        << page;

    const Json json = Json::parse(StatusJson(LiveSnapshot()));
    // Must stop the test when it fails, since indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(json["choice"].size(), 3u);
    // Compares the whole object, so a field added to the JSON fails here until it is listed. The
    // outer parentheses are needed because the macro would split its arguments at the commas
    // inside the braces.
    EXPECT_EQ(json["choice"][1], (Json{{"name", "twelvedata"},
                                       {"needsKey", true},
                                       {"keySet", true},
                                       {"callsLastMinute", 2},
                                       {"callsLast24Hours", 9},
                                       {"maxCallsPerMinute", 8},
                                       {"maxCallsPerDay", 800},
                                       {"lastFailure", 1797415500},
                                       {"lastFailureReason", "run out of <credits> (code 429)"},
                                       {"restingUntil", 1797416060}}));
    // The key must be there and hold null: operator[] on a const JSON object does not add a
    // missing key, and reading one is undefined.
    EXPECT_EQ(json["choice"][0]["maxCallsPerMinute"], nullptr);
    EXPECT_EQ(json["choice"][0]["restingUntil"], nullptr);
    // Json::array states that the list with one entry is an array, and does not leave nlohmann to
    // work out the type from the braces.
    EXPECT_EQ(json["servedBy"], (Json::array({Json{{"symbol", "GB:VOD"},
                                                   {"source", "twelvedata"},
                                                   {"sourceName", "Twelve Data"},
                                                   {"at", 1797415980}}})));
}

TEST(StatusJsonTest, LiveModeHasEveryFieldWithItsType) {
    const Json json = Json::parse(StatusJson(LiveSnapshot()));
    EXPECT_EQ(json["mode"], "live");
    EXPECT_EQ(json["version"], "3.1");
    EXPECT_EQ(json["now"], 1797416000);
    EXPECT_EQ(json["uptimeSeconds"], 3725);
    EXPECT_EQ(json["cookieAndCrumbHeld"], true);

    ASSERT_EQ(json["sources"].size(), 2u);
    EXPECT_EQ(json["sources"][0], (Json{{"name", "primary: chart answers"},
                                        {"lastSuccess", 1797415990},
                                        {"lastFailure", nullptr},  // none yet
                                        {"lastFailureReason", ""},
                                        {"calls", 12}}));
    EXPECT_EQ(json["sources"][1]["lastSuccess"], nullptr);
    EXPECT_EQ(json["sources"][1]["lastFailureReason"], "no network: <x>");  // JSON is not HTML

    EXPECT_EQ(json["upstreamCalls"], (Json{{"lastHour", 15}, {"last24Hours", 40}}));
    EXPECT_EQ(json["maxShares"], 500);
    ASSERT_EQ(json["shares"].size(), 2u);
    // The price is compared as text, so its digits stay as the snapshot gave them.
    EXPECT_EQ(json["shares"][0], (Json{{"symbol", "GB:VOD"},
                                       {"price", "72.46"},
                                       {"currency", "GBp"},
                                       {"market", "open"},
                                       {"lastAnswer", "found"},
                                       {"reason", ""},
                                       {"lastGoodPriceStandsIn", false},
                                       {"ageSeconds", 20},
                                       {"nextAskedInSeconds", 40}}));
    // Not answered yet: no price, no answer, no age.
    const Json& waiting = json["shares"][1];
    EXPECT_EQ(waiting["price"], nullptr);
    EXPECT_EQ(waiting["lastAnswer"], nullptr);
    EXPECT_EQ(waiting["ageSeconds"], nullptr);
    EXPECT_EQ(waiting["nextAskedInSeconds"], nullptr);
    // Unlike the fields above, an unknown market has a word of its own and is not null.
    EXPECT_EQ(waiting["market"], "unknown");

    const Json& search = json["search"];
    // Only the last minute was set in the snapshot, so the zeros show that the counts are written
    // as given and not worked out from each other.
    EXPECT_EQ(search["upstreamCalls"],
              (Json{{"lastMinute", 1}, {"lastHour", 0}, {"last24Hours", 0}}));
    EXPECT_EQ(search["maxUpstreamCallsPerMinute"], 30);
    EXPECT_EQ(search["asked"], 4);
    EXPECT_EQ(search["refusedForTheLimit"], 0);
    EXPECT_EQ(search["answersKept"], 2);
    EXPECT_EQ(search["maxAnswersKept"], 1000);
    EXPECT_EQ(search["lastSuccess"], 1797415900);
    EXPECT_EQ(search["lastFailure"], nullptr);
    EXPECT_EQ(search["lastFailureReason"], "");
}

TEST(StatusJsonTest, SimulatedModeHasNoSourcesCacheOrSearch) {
    StatusSnapshot status;
    status.version = "3.1";
    status.now = 1797416000;
    const Json json = Json::parse(StatusJson(status));
    // The mode was not set, so this is the snapshot's default.
    EXPECT_EQ(json["mode"], "simulated");
    EXPECT_EQ(json["sources"], Json::array());
    EXPECT_EQ(json["choice"], Json::array());
    EXPECT_EQ(json["servedBy"], Json::array());
    // Null and not false: the question of a cookie does not arise here.
    EXPECT_EQ(json["cookieAndCrumbHeld"], nullptr);
    // Lists stay as empty arrays, but what belongs to the cache or the search is left out
    // altogether, so a reader has to test for these keys first.
    EXPECT_FALSE(json.contains("shares"));
    EXPECT_FALSE(json.contains("upstreamCalls"));
    EXPECT_FALSE(json.contains("maxShares"));
    EXPECT_FALSE(json.contains("search"));
}

TEST(StatusJsonTest, TextThatIsNotUtf8IsReplacedNotThrownOn) {
    StatusSnapshot status;
    status.sources = {{"primary", 0, 1797415000, "bad \xff\xfe byte", 1}};
    std::string text;
    // nlohmann's dump throws on invalid UTF-8 unless told otherwise, so one bad byte in a failure
    // reason could cost the whole status answer. The string is declared outside because the macro
    // runs its statement in a scope of its own.
    ASSERT_NO_THROW(text = StatusJson(status));
    const Json json = Json::parse(text);
    // Each of the two bad bytes becomes its own U+FFFD, which is EF BF BD in UTF-8, and the text
    // around them is kept.
    EXPECT_EQ(json["sources"][0]["lastFailureReason"], "bad \xef\xbf\xbd\xef\xbf\xbd byte");
}

}  // namespace
}  // namespace quotelark::quoteserver
