// SPDX-License-Identifier: GPL-3.0-or-later
// What the gateway's libraries share: a failure as a record and the limiter of repeated ones in
// the log; floor division, capitals and the price text; the rules of a search query.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Failure.h"
#include "LogFlood.h"
#include "SearchSource.h"
#include "Text.h"

namespace quotelark::quoteserver {
namespace {

using namespace std::chrono_literals;

// Checks the small rules the gateway's libraries share, mostly as tables of inputs and expected
// results. A SourceFailure yields two texts: Line() is the full record for the log, and Kind() is
// the coarser key that tells which failures count as the same. LogFloodLimiter writes such lines
// through a function it is given and reads the time from another, so the tests move its clock by
// hand. The remaining tests cover division, capitals, price texts and the cleaning of search
// queries.
TEST(SourceFailureTest, TheLineNamesTheSubjectTheAddressTheStatusAndTheReason) {
    const struct {
        SourceFailure failure;
        const char* line;
    } cases[] = {
        {{"GB:ABC", "https://q.example/v8/finance/chart/ABC.L", 429, "refused"},
         "GB:ABC https://q.example/v8/finance/chart/ABC.L status 429: refused"},
        {{"US:X", "https://n.example/api", 0, "no network: x"},
         "US:X https://n.example/api status none: no network: x"},
        {{"GB:ABC", "", 0, "no upstream call free"},
         "GB:ABC (not asked) status none: no upstream call free"},
        {{"search", "", 0, "more than 30 searches a minute"},
         "search (not asked) status none: more than 30 searches a minute"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.failure.Line(), c.line);
}

// A kind keeps the host, the status and the reason with its figures taken out; the subject, the
// path and the query string do not count. So "after 3 ms" and "after 12 ms" fall together, while
// q.example and n.example stay apart. A failure with no address is a kind of its own even when the
// reason is the same, as the last case shows.
TEST(SourceFailureTest, KindsAreTheSourceTheStatusAndTheReasonWithoutFigures) {
    const struct {
        SourceFailure a;
        SourceFailure b;
        bool same;
    } cases[] = {
        // Another share, another path, another time: the same kind.
        {{"GB:VOD", "https://q.example/v8/finance/chart/VOD.L?range=1y", 0,
          "no network: Failed to connect to q.example port 443 after 3 ms: Couldn't connect to "
          "server"},
         {"US:AAPL", "https://q.example/v8/finance/chart/AAPL?crumb=...", 0,
          "no network: Failed to connect to q.example port 443 after 12 ms: Couldn't connect to "
          "server"},
         true},
        // Another source.
        {{"US:AAPL", "https://q.example/v8", 0, "no network: x"},
         {"US:AAPL", "https://n.example/api", 0, "no network: x"},
         false},
        // Another status, another reason.
        {{"US:AAPL", "https://q.example/a", 429, "refused"},
         {"US:AAPL", "https://q.example/a", 500, "refused"},
         false},
        {{"US:AAPL", "https://q.example/a", 0, "no network: x"},
         {"US:AAPL", "https://q.example/a", 0, "no answer within 10 s"},
         false},
        // Nothing asked.
        {{"GB:ABC", "", 0, "no upstream call free"},
         {"US:XYZ", "", 0, "no upstream call free"},
         true},
        {{"search", "", 0, "try again in 12 s"}, {"search", "", 0, "try again in 345 s"}, true},
        {{"search", "", 0, "try again in 12 s"},
         {"GB:A", "https://q.example/a", 0, "try again in 12 s"},
         false},
    };
    for (const auto& c : cases) {
        // Both kinds are printed on a mismatch, since the comparison alone would only say true or
        // false.
        EXPECT_EQ(c.a.Kind() == c.b.Kind(), c.same) << c.a.Kind() << " | " << c.b.Kind();
    }
}

TEST(LogFloodTest, OneLineAKindAMinuteWithTheCountHeldBack) {
    std::vector<std::string> written;
    auto now = std::chrono::steady_clock::time_point{} + 1000h;
    // Both functions capture by reference: the limiter sees each later change of now, and written
    // must outlive the limiter's last call.
    LogFloodLimiter limiter([&](const std::string& line) { written.push_back(line); },
                            [&] { return now; });
    const SourceFailure refusedA{"GB:A", "https://q.example/a", 500, "not a success"};
    const SourceFailure refusedB{"GB:B", "https://q.example/b", 500, "not a success"};
    const SourceFailure offline{"GB:A", "https://q.example/a", 0, "no network: x"};

    limiter.Log(refusedA);  // written
    limiter.Log(offline);   // another kind: written
    for (int i = 0; i < 10; ++i) {
        now += 5s;
        limiter.Log(i % 2 ? refusedA : refusedB);  // held back, 50 s of them
    }
    // The minute runs from the written line and not from the latest one held back, so steady
    // repeats cannot push the next line off for ever. Ten lines were held in the loop, and this
    // one at 59 s makes eleven.
    now += 9s;  // 59 s after the first
    limiter.Log(refusedB);
    // At exactly 60 s a line is due again. It carries the count of 11, which then starts afresh:
    // the second call below is held back and becomes the "1 more" of the line a minute later.
    now += 1s;  // the minute is over
    limiter.Log(refusedB);
    limiter.Log(refusedB);
    now += 60s;
    limiter.Log(refusedA);

    EXPECT_EQ(written, (std::vector<std::string>{
                           refusedA.Line(),
                           offline.Line(),
                           refusedB.Line() + " [11 more like it held back]",
                           refusedA.Line() + " [1 more like it held back]",
                       }));
}

// The share is no part of the kind, so the eight failures a minute make two kinds, one per host.
// Over 1440 minutes that is 2880 lines out of 11520 calls.
TEST(LogFloodTest, ADayOfflineIsALineAMinute) {
    int written = 0;
    auto now = std::chrono::steady_clock::time_point{} + 1000h;
    LogFloodLimiter limiter([&](const std::string&) { ++written; }, [&] { return now; });
    // Four shares failing each minute at both sources, for a day.
    for (int minute = 0; minute < 24 * 60; ++minute) {
        // The loop variable is a std::string because the list holds character pointers, and "US:"
        // + share would not compile with two of those.
        for (const std::string share : {"A", "B", "C", "D"}) {
            limiter.Log({"US:" + share, "https://q.example/" + share, 0, "no network: x"});
            limiter.Log({"US:" + share, "https://n.example/" + share, 0, "no network: x"});
        }
        now += 60s;
    }
    EXPECT_EQ(written, 2 * 24 * 60);
}

// C++ division cuts toward zero, so -7 / 2 would give -3 where the floor is -4. It matters for
// times before the epoch: second -1 belongs to day -1, not to day 0.
TEST(SharedTextTest, FloorDivRoundsTowardMinusInfinity) {
    const struct {
        std::int64_t a, b, q;
    } cases[] = {
        {7, 2, 3},           {-7, 2, -4},     {7, -2, -4},   {-7, -2, 3},
        {-86400, 86400, -1}, {-1, 86400, -1}, {0, 86400, 0}, {86399, 86400, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FloorDiv(c.a, c.b), c.q) << c.a << " / " << c.b;
}

// The two bytes of a UTF-8 é lie outside ASCII and must pass unchanged, or the text would no
// longer be valid.
TEST(SharedTextTest, UpperCaseChangesAsciiLettersOnly) {
    EXPECT_EQ(UpperCase("gb"), "GB");
    EXPECT_EQ(UpperCase("brk.b-1"), "BRK.B-1");
    EXPECT_EQ(UpperCase("\xc3\xa9"), "\xc3\xa9");  // é stays as it is
    EXPECT_EQ(UpperCase(""), "");
}

TEST(SharedTextTest, PricesHaveTheirDecimalsAndNoSeparator) {
    EXPECT_EQ(FormatPrice(512.5), "512.50");
    EXPECT_EQ(FormatPrice(0.01), "0.01");
    EXPECT_EQ(FormatPrice(2875.5, 1), "2875.5");
    // A negative count of decimals means none is known and gives the usual two.
    EXPECT_EQ(FormatPrice(502.1, -1), "502.10");
    // 301 digits, the point and two decimals make 304 characters, so a small fixed buffer would
    // not hold every price.
    EXPECT_EQ(FormatPrice(1e300).size(), 304u);  // all 301 digits, no separator
}

// The text is rounded and not cut, which can carry into the whole part: 99.999 with two decimals
// becomes 100.00. With no decimals the point goes too, as in 3120.
TEST(LivePriceTextTest, DecimalsFromThePriceHintAndNoSeparator) {
    struct Case {
        double price;
        int decimals;
        const char* text;
    } cases[] = {
        {231.4, 2, "231.40"},    {72.46, 2, "72.46"},   {2875.5, 1, "2875.5"},
        {3120.4, 0, "3120"},     {502.1, -1, "502.10"}, {1234567.891, 2, "1234567.89"},
        {0.012345, 4, "0.0123"}, {0, 2, "0.00"},        {99.999, 2, "100.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatPrice(c.price, c.decimals), c.text) << c.price << " " << c.decimals;
    }
}

// The limit applies after trimming and counts characters, not bytes: 64 letters with blanks around
// them pass, a 65th letter fails. Blanks inside the text stay as typed. Broken UTF-8 gives no
// query, be it a stray byte, a sequence cut short or an overlong form such as C0 AF, and neither
// do control characters, DEL among them.
TEST(SearchQueryTest, TrimmedToOneTo64CharactersOfText) {
    const std::string e = "\xc3\xa9";  // é, two bytes
    std::string e64;
    for (int i = 0; i < 64; ++i) e64 += e;
    const std::string x64(64, 'x');
    const std::optional<std::string> none;
    struct Case {
        std::string text;
        std::optional<std::string> query;
    } cases[] = {
        {"vodafone", "vodafone"},
        {"  Deutsche  Bank\t", "Deutsche  Bank"},
        {x64, x64},
        {" " + x64 + "\r\n", x64},
        {x64 + "x", none},
        {"", none},
        {" \t\r\n ", none},
        {"Nestl" + e, "Nestl" + e},
        {e64, e64},  // 64 characters in 128 bytes
        {e64 + e, none},
        {"bad\xff", none},
        {"cut\xc3", none},
        {"over\xc0\xaf", none},
        {"ctl\x01x", none},
        {"del\x7fx", none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimmedQuery(c.text), c.query) << c.text;
    }
    // Folding goes further than trimming: each run of blanks inside becomes one space and ASCII
    // letters become small, so queries differing only in these ways compare equal.
    EXPECT_EQ(FoldedQuery("  Deutsche \t BANK "), "deutsche bank");
    EXPECT_EQ(FoldedQuery("EUR USD"), FoldedQuery("eur   usd"));
    EXPECT_EQ(FoldedQuery("Nestl" + e), "nestl" + e);
}

}  // namespace
}  // namespace quotelark::quoteserver
