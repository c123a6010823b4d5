// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file read into its value: keys, orders by country, and each bad line reported
// with its number and skipped while the rest is read.
#include <gtest/gtest.h>

#include "SourcesSettings.h"

namespace quotelark::quoteserver {
namespace {

using Order = std::vector<SourceId>;
// Checks how the text of a settings file becomes keys, orders by country and a list of problems,
// and how an order is then chosen for a country. Parsing works on a string alone, so no file is
// needed. The short names keep the expected orders in the tables readable.
constexpr SourceId Y = SourceId::Yahoo, N = SourceId::Nasdaq, F = SourceId::Finnhub,
                   T = SourceId::TwelveData, A = SourceId::AlphaVantage;

// A bad line costs only itself. One unknown name drops the whole DE line, though yahoo in it is
// valid, while the comma at the end of the US line does no harm. An unknown section is reported
// once at its heading and its lines are skipped silently until the next known section. Blanks
// around a value go and those inside stay, and a source repeated in an order keeps its first
// place.
TEST(SourcesSettingsTest, FilesAndWhatTheyGive) {
    const struct {
        const char* what;
        const char* text;
        std::map<SourceId, std::string> keys;
        std::map<std::string, Order> order;
        std::vector<std::string> problems;
    } cases[] = {
        {"empty", "", {}, {}, {}},
        {"the whole file",
         "# my keys\n[Keys]\nfinnhub=fh1\ntwelvedata = td 2 \nalphavantage=av3\n\n[Order]\n"
         "GB=yahoo,twelvedata\n*=yahoo,finnhub,twelvedata,alphavantage\n",
         {{F, "fh1"}, {T, "td 2"}, {A, "av3"}},
         {{"GB", {Y, T}}, {"*", {Y, F, T, A}}},
         {}},
        {"names and codes in any case, CRLF line ends, repeats once",
         "[keys]\r\nFinnhub=K\r\n[ORDER]\r\ngb = TwelveData , yahoo, twelvedata\r\n",
         {{F, "K"}},
         {{"GB", {T, Y}}},
         {}},
        {"an empty key is none; the last line of a name wins",
         "[Keys]\nfinnhub=a\nfinnhub=\ntwelvedata=b\ntwelvedata=c\n",
         {{T, "c"}},
         {},
         {}},
        {"bad lines, each once with its number, the rest read",
         "finnhub=early\n[Keys]\nyahoo=x\nnonsense\nalphavantage=ok\n[Order]\nGBR=yahoo\n"
         "DE=yahoo,bloomberg\nFR=\nUS=nasdaq,\n[Extra]\na=b\nc=d\n[Order]\nJP=finnhub\n",
         {{A, "ok"}},
         {{"US", {N}}, {"JP", {F}}},
         {"line 1: 'finnhub' is in no section ([Keys] or [Order])",
          "line 3: 'yahoo' is no source that takes a key (finnhub, twelvedata, alphavantage)",
          "line 4: not a 'name=value' line", "line 7: 'GBR' is no country code (two letters, or *)",
          "line 8: 'bloomberg' is no source", "line 9: no sources named",
          "line 11: unknown section '[Extra]'; its lines are skipped"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SourcesSettings settings = ParseSourcesSettings(c.text);
        EXPECT_EQ(settings.keys, c.keys);
        EXPECT_EQ(settings.order, c.order);
        // The problems are compared as whole texts and in file order, so a change of wording has
        // to be made here too.
        EXPECT_EQ(settings.problems, c.problems);
    }
}

// The country's own line wins wherever it stands, here before the star line, and replaces the
// other orders instead of adding to them: GB gets one source. The country code may be in either
// case. Of the two built-in orders checked, only the one for US has Nasdaq.
TEST(SourcesSettingsTest, ACountrysOrderIsItsOwnLineElseTheStarLineElseTheBuiltInOne) {
    const SourcesSettings none = ParseSourcesSettings("");
    EXPECT_EQ(none.OrderFor("US"), (Order{Y, N, F, T, A}));
    EXPECT_EQ(none.OrderFor("gb"), (Order{Y, T, F, A}));
    const SourcesSettings some = ParseSourcesSettings("[Order]\nGB=twelvedata\n*=yahoo\n");
    EXPECT_EQ(some.OrderFor("gb"), (Order{T}));
    EXPECT_EQ(some.OrderFor("US"), (Order{Y}));
    // A source without a key gives an empty text, not an error.
    EXPECT_EQ(some.KeyOf(F), "");
}

// Each name must lead back to its source, since the settings file refers to sources by name. Case
// does not matter, but the name must be complete: "twelve" gives nothing.
TEST(SourcesSettingsTest, NamesBothWays) {
    for (SourceId id : {Y, N, F, T, A}) EXPECT_EQ(SourceOfName(NameOf(id)), id);
    EXPECT_EQ(SourceOfName("TWELVEDATA"), T);
    EXPECT_EQ(SourceOfName("twelve"), std::nullopt);
}

}  // namespace
}  // namespace quotelark::quoteserver
