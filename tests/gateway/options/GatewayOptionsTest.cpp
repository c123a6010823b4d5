// SPDX-License-Identifier: GPL-3.0-or-later
// The gateway's command line: each list of arguments gives its options or the text of what is
// wrong; the environment counts in live mode only, and the flags win over it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GatewayOptions.h"

namespace quotelark::quoteserver {
namespace {

using Args = std::vector<std::string>;
using Variables = std::map<std::string, std::string>;

// Checks the command line parser as a plain function from arguments and variables to either
// options or an error text. The helper passes ParseGatewayOptions a lookup backed by a map, so the
// tests neither read nor change the real environment. A variable missing from the map comes back
// as null and an empty one as an empty string, as getenv would give them. The pointers lead into
// the map's own strings, which outlive the call. Tables of cases cover accepted and refused
// arguments, and separate tests cover the defaults, the order of precedence and the usage text.
ParsedOptions Parse(const Args& args, const Variables& variables = {}) {
    return ParseGatewayOptions(args, [&variables](const char* name) -> const char* {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
}

TEST(GatewayOptionsTest, TheDefaults) {
    const ParsedOptions parsed = Parse({});
    // Stops here on a failure, with the parser's own text as the message, since the options below
    // mean something only after a successful parse.
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const GatewayOptions& o = parsed.options;
    EXPECT_EQ(o.port, 8642);
    EXPECT_FALSE(o.frozen);
    EXPECT_FALSE(o.live);
    EXPECT_FALSE(o.endWithStdin);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.stepSeconds, 30);
    EXPECT_EQ(o.yahooBase, "https://query1.finance.yahoo.com");
    EXPECT_EQ(o.cookieBase, "https://fc.yahoo.com");
    EXPECT_EQ(o.nasdaqBase, "https://api.nasdaq.com");
}

TEST(GatewayOptionsTest, ArgumentsThatAreUnderstood) {
    // The ports 0 and 65535 are the two ends of the accepted range. The refused cases in the next
    // test hold their neighbours, -1 and 65536.
    const struct {
        Args args;
        // A plain function pointer is enough because the lambdas capture nothing; one with a
        // capture would not convert to it.
        bool (*holds)(const GatewayOptions&);
        const char* what;
    } cases[] = {
        {{"--port", "0"}, [](const GatewayOptions& o) { return o.port == 0; }, "port 0"},
        {{"--port", "65535"}, [](const GatewayOptions& o) { return o.port == 65535; }, "top port"},
        {{"--freeze"}, [](const GatewayOptions& o) { return o.frozen; }, "freeze"},
        {{"--step-seconds", "0.5"},
         [](const GatewayOptions& o) { return o.stepGiven && o.stepSeconds == 0.5; },
         "step"},
        {{"--step-seconds", "0.001"},
         [](const GatewayOptions& o) { return o.stepSeconds == 0.001; },
         "smallest step"},
        {{"--live"}, [](const GatewayOptions& o) { return o.live; }, "live"},
        {{"--end-with-stdin"}, [](const GatewayOptions& o) { return o.endWithStdin; }, "stdin"},
        {{"--help"}, [](const GatewayOptions& o) { return o.help; }, "help"},
        {{"-h"}, [](const GatewayOptions& o) { return o.help; }, "-h"},
        {{"--live", "--yahoo-base", "http://127.0.0.1:1", "--cookie-base", "https://c.example",
          "--nasdaq-base", "http://127.0.0.1:2"},
         [](const GatewayOptions& o) {
             // One command line carries all three flags, so a value stored under the wrong flag
             // shows up. baseGiven must be set as well as the addresses themselves.
             return o.yahooBase == "http://127.0.0.1:1" && o.cookieBase == "https://c.example" &&
                    o.nasdaqBase == "http://127.0.0.1:2" && o.baseGiven;
         },
         "the three addresses"},
        {{"--live", "--finnhub-base", "http://127.0.0.1:3", "--twelvedata-base",
          "http://127.0.0.1:4", "--alphavantage-base", "http://127.0.0.1:5", "--sources", "my.ini"},
         [](const GatewayOptions& o) {
             return o.finnhubBase == "http://127.0.0.1:3" &&
                    o.twelveDataBase == "http://127.0.0.1:4" &&
                    o.alphaVantageBase == "http://127.0.0.1:5" && o.sourcesFile == "my.ini";
         },
         "the keyed sources' addresses and the sources file"},
    };
    for (const auto& c : cases) {
        const ParsedOptions parsed = Parse(c.args);
        // Ends the whole table at the first refusal, so later cases do not run; a wrong value on
        // the next line lets the loop go on.
        ASSERT_TRUE(parsed.ok) << c.what << ": " << parsed.error;
        EXPECT_TRUE(c.holds(parsed.options)) << c.what;
    }
}

TEST(GatewayOptionsTest, ArgumentsThatAreRefusedAndWhy) {
    // Several cases differ in one detail. An empty port is a bad value, while a missing one is
    // "wants a value". "80a" must not pass as 80. "nan" needs care because it compares false with
    // both ends of a range. --live is refused with --step-seconds even when it comes second, so
    // the check cannot depend on the order of the flags. --help does not hide an unknown argument
    // after it.
    const struct {
        Args args;
        const char* error;
    } cases[] = {
        {{"--port", "x"}, "bad port 'x'"},
        {{"--port", "-1"}, "bad port '-1'"},
        {{"--port", "65536"}, "bad port '65536'"},
        {{"--port", "80a"}, "bad port '80a'"},
        {{"--port", ""}, "bad port ''"},
        {{"--port"}, "--port wants a value"},
        {{"--step-seconds", "0"}, "bad step '0'"},
        {{"--step-seconds", "nan"}, "bad step 'nan'"},
        {{"--step-seconds", "2e9"}, "bad step '2e9'"},
        {{"--step-seconds"}, "--step-seconds wants a value"},
        {{"--live", "--yahoo-base"}, "--yahoo-base wants a value"},
        {{"--live", "--nasdaq-base", "ftp://x"},
         "--nasdaq-base wants an http or https address, not 'ftp://x'"},
        {{"--yahoo-base", "https://q.example"}, "source addresses are for --live only"},
        {{"--twelvedata-base", "https://q.example"}, "source addresses are for --live only"},
        {{"--sources", "my.ini"}, "--sources is for --live only"},
        {{"--live", "--sources"}, "--sources wants a value"},
        {{"--live", "--finnhub-base", "ftp://x"},
         "--finnhub-base wants an http or https address, not 'ftp://x'"},
        {{"--live", "--freeze"},
         "--freeze and --step-seconds are for simulated prices, not with --live"},
        {{"--step-seconds", "5", "--live"},
         "--freeze and --step-seconds are for simulated prices, not with --live"},
        {{"--verbose"}, "unknown argument '--verbose'"},
        {{"--help", "--verbose"}, "unknown argument '--verbose'"},
        {{"8642"}, "unknown argument '8642'"},
    };
    for (const auto& c : cases) {
        const ParsedOptions parsed = Parse(c.args);
        EXPECT_FALSE(parsed.ok) << c.error;
        // The full text is compared, so a change of wording in the parser has to be made here too.
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(GatewayOptionsTest, TheEnvironmentGivesAddressesInLiveModeOnlyAndTheFlagsWin) {
    // Three sources of an address meet here: Yahoo's comes from a variable, Nasdaq's from both a
    // variable and a flag, and Finnhub's from neither.
    const Variables variables = {{"QUOTELARK_YAHOO_BASE", "http://127.0.0.1:5"},
                                 {"QUOTELARK_COOKIE_BASE", ""},  // empty: not given
                                 {"QUOTELARK_NASDAQ_BASE", "http://127.0.0.1:6"},
                                 {"QUOTELARK_TWELVEDATA_BASE", "http://127.0.0.1:8"}};
    const ParsedOptions live = Parse({"--live", "--nasdaq-base", "http://127.0.0.1:7"}, variables);
    ASSERT_TRUE(live.ok) << live.error;
    EXPECT_EQ(live.options.yahooBase, "http://127.0.0.1:5");
    // The empty variable leaves the default in place and is not refused as a bad address.
    EXPECT_EQ(live.options.cookieBase, "https://fc.yahoo.com");
    // Port 7 is the flag's and port 6 the variable's, so this shows which of them won.
    EXPECT_EQ(live.options.nasdaqBase, "http://127.0.0.1:7");
    EXPECT_EQ(live.options.twelveDataBase, "http://127.0.0.1:8");
    EXPECT_EQ(live.options.finnhubBase, "https://finnhub.io");

    // A simulated server takes no notice, even of a variable that is no address.
    const ParsedOptions simulated = Parse({}, {{"QUOTELARK_YAHOO_BASE", "nonsense"}});
    // The same kind of bad value is an error in live mode, as the last case shows, so outside it
    // the variables must not even be checked.
    ASSERT_TRUE(simulated.ok) << simulated.error;
    EXPECT_EQ(simulated.options.yahooBase, "https://query1.finance.yahoo.com");

    const ParsedOptions wrong = Parse({"--live"}, {{"QUOTELARK_COOKIE_BASE", "file:///etc"}});
    EXPECT_FALSE(wrong.ok);
    // The message names the variable and not the flag --cookie-base, so the user knows which of
    // the two to correct.
    EXPECT_EQ(wrong.error,
              "QUOTELARK_COOKIE_BASE wants an http or https address, not 'file:///etc'");
}

TEST(GatewayOptionsTest, TheUsageNamesTheDefaults) {
    const std::string usage = GatewayUsage();
    // rfind with position 0 can match only at the very start, so 0 means the text begins with this
    // prefix.
    EXPECT_EQ(usage.rfind("Usage: quotelark-quoteserver ", 0), 0u);
    // These repeat the values in TheDefaults; a changed default has to be changed in both tests
    // and in the usage text.
    for (const char* text :
         {"(default 8642; 0 picks a free port)", "(default https://query1.finance.yahoo.com)",
          "(default https://fc.yahoo.com)", "(default https://api.nasdaq.com)"}) {
        EXPECT_NE(usage.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace quotelark::quoteserver
