// SPDX-License-Identifier: GPL-3.0-or-later
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <set>
#include <string>
#include <thread>

#include "ChartGif.h"
#include "PriceModel.h"
#include "QuoteServer.h"
#include "ServedRoutes.h"
#include "charts/ChartDownload.h"
#include "quotes/QuotePage.h"

namespace quotelark::quoteserver {
namespace {
using quotelark::testing::ServedRoutes;

// The server on a free loopback port for the whole suite, prices frozen.
class QuoteServerTest : public ::testing::Test {
  protected:
    // One server and one port serve the whole suite, so a test that changed either would change it
    // for the tests after it. The routes go in before Start, whose result is the port; 0 or less
    // means there is no server to ask.
    static void SetUpTestSuite() {
        served = new ServedRoutes;
        InstallRoutes(served->Server(), model);
        port = served->Start();
        ASSERT_GT(port, 0);
    }
    static void TearDownTestSuite() {
        delete served;
        served = nullptr;
    }

    // A new client for each call, so no connection is carried from one request to the next. The
    // result is empty when no answer came, and callers test it before they read a status or a
    // body.
    httplib::Result Get(const std::string& path) {
        httplib::Client client("127.0.0.1", port);
        return client.Get(path);
    }
    // The symbol goes into the address as it stands, so callers write the colon as %3A. Without an
    // answer this returns a text that holds no price, and the caller's check fails on it instead
    // of reading an empty result.
    std::string Quote(const std::string& symbol) {
        auto result = Get("/investor/quotes/quotes.asp?Symbol=" + symbol);
        return result ? result->body : "(no answer)";
    }

    // The routes were given this same model, so a test can work out the expected price from it.
    static inline PriceModel model{true, 30};
    static inline ServedRoutes* served = nullptr;
    static inline int port = 0;
};

// The comparison is on formatted text, so the page must agree with the model in digits and format,
// not only in value.
TEST_F(QuoteServerTest, QuotePagesCarryThePriceAtTheMarkers) {
    std::string price;
    ASSERT_EQ(CutPrice(Quote("GB%3AABC"), price), PriceCut::Found);
    EXPECT_EQ(price, FormatPrice(model.PriceAt("GB:ABC", 0)));
    std::string other;
    ASSERT_EQ(CutPrice(Quote("US%3AABC"), other), PriceCut::Found);
    EXPECT_NE(other, price);  // another country, another share
}

// For the codes that leave out a marker, the cut itself says which one is gone. The empty and the
// comma price both cut as Found, so only a look at the text tells them from a good page.
TEST_F(QuoteServerTest, ReservedCodesGiveTheBrokenPages) {
    struct Case {
        std::string code;
        PriceCut cut;
    } cases[] = {
        {kCodeNoPage, PriceCut::PageMarkerMissing},
        {kCodeNoPrice, PriceCut::PriceMarkerMissing},
        {kCodeNoEnd, PriceCut::PriceEndMissing},
        {kCodeEmpty, PriceCut::Found},
        {kCodeComma, PriceCut::Found},
    };
    for (const Case& c : cases) {
        // Not empty beforehand, so that an empty price afterwards proves CutPrice wrote it.
        std::string price = "none";
        EXPECT_EQ(CutPrice(Quote("GB%3A" + c.code), price), c.cut) << c.code;
        if (c.code == kCodeEmpty) {
            EXPECT_EQ(price, "");
        }
        if (c.code == kCodeComma) {
            EXPECT_NE(price.find(','), std::string::npos) << price;
        }
    }
}

TEST_F(QuoteServerTest, ChartsAreGifImagesForEachPeriod) {
    for (int period = 1; period <= 3; ++period) {
        auto result =
            Get(std::string("/scripts/chrtsrv.dll?Symbol=GB%3AABC") + ChartPeriodSuffix(period));
        // Fatal, because the lines below read through the result.
        ASSERT_TRUE(result) << period;
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->get_header_value("Content-Type"), "image/gif");
        EXPECT_EQ(result->body.compare(0, 6, "GIF89a"), 0);

        // Feeds the body to giflib from memory. It holds a reference into result, so result has to
        // outlive the open GIF; both live for one turn of the loop.
        struct Reader {
            const std::string& body;
            std::size_t pos = 0;
        } reader{result->body};
        int error = 0;
        GifFileType* gif = DGifOpen(
            &reader,
            [](GifFileType* file, GifByteType* out, int length) {
                auto* r = static_cast<Reader*>(file->UserData);
                // Never more than what is left: with 10 bytes left and 255 asked for, 10 are
                // copied and returned. A body that ends early thus gives giflib a short read,
                // which it reports as an error, and nothing is read past the end.
                int n = static_cast<int>(std::min<std::size_t>(length, r->body.size() - r->pos));
                std::copy_n(r->body.data() + r->pos, n, out);
                r->pos += n;
                return n;
            },
            &error);
        ASSERT_NE(gif, nullptr);
        // Slurping decodes the whole picture, so damaged image data fails here even when the
        // header is good. It also fills in ImageCount, which is why the count is checked after it.
        EXPECT_EQ(DGifSlurp(gif), GIF_OK);
        EXPECT_EQ(gif->SWidth, kChartWidth);
        EXPECT_EQ(gif->SHeight, kChartHeight);
        EXPECT_EQ(gif->ImageCount, 1);
        DGifCloseFile(gif, &error);
    }
}

// Three ways to get no picture: an empty 404, a 200 whose body is no GIF, and a 404 for a query
// with C1=7 and no other period fields. The second looks fine by its status, so a caller has to
// look at the bytes.
TEST_F(QuoteServerTest, ChartsWithoutAPictureAnswerAsBroken) {
    const std::string year = "&C1=1&D4=1&E1=1";
    auto none = Get("/scripts/chrtsrv.dll?Symbol=GB%3ANOCHART" + year);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404);
    EXPECT_EQ(none->body, "");
    auto bad = Get("/scripts/chrtsrv.dll?Symbol=GB%3ABADCHART" + year);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 200);
    EXPECT_NE(bad->body.compare(0, 3, "GIF"), 0);
    auto noPeriod = Get("/scripts/chrtsrv.dll?Symbol=GB%3AABC&C1=7");
    ASSERT_TRUE(noPeriod);
    EXPECT_EQ(noPeriod->status, 404);
}

// No status is checked: it is enough that the server answers each one and is still there for the
// next. The symbols include a broken escape, a zero byte, line breaks and one of 20000 letters.
TEST_F(QuoteServerTest, AnyQueryGetsAnAnswer) {
    const std::string paths[] = {
        "/investor/quotes/quotes.asp",
        "/investor/quotes/quotes.asp?Symbol=",
        "/investor/quotes/quotes.asp?Symbol=%3A",
        "/investor/quotes/quotes.asp?Symbol=ABC",
        "/investor/quotes/quotes.asp?Symbol=%",
        "/investor/quotes/quotes.asp?Symbol=GB%3A%00%FF%0D%0A",
        "/investor/quotes/quotes.asp?Symbol=GB%3A%3Cscript%3E",
        "/investor/quotes/quotes.asp?Symbol=GB%3A" + std::string(20000, 'A'),
        "/investor/quotes/quotes.asp?Symbol=GB%3AA&Symbol=GB%3AB",
        "/scripts/chrtsrv.dll",
        "/scripts/chrtsrv.dll?Symbol=GB%3AABC",
        "/scripts/chrtsrv.dll?Symbol=%3A&C1=0",
        "/../../etc/passwd",
        "/nothing/here",
    };
    for (const std::string& path : paths) {
        auto result = Get(path);
        ASSERT_TRUE(result) << path.substr(0, 80);
        // The symbol %3Cscript%3E decodes to this tag; finding it unescaped would mean that a page
        // repeats the symbol as markup.
        EXPECT_EQ(result->body.find("<script>"), std::string::npos) << path;
    }
    auto home = Get("/");
    ASSERT_TRUE(home);
    EXPECT_NE(home->body.find("Quotelark"), std::string::npos);
}

// A page with a price names the simulation as its source and the moment it answered; a page
// without one, and a chart, say neither.
TEST_F(QuoteServerTest, QuotePagesWithAPriceNameTheSimulationAndWhenItAnswered) {
    // The page without an end marker still has a price in it, so it counts as named although
    // CutPrice refuses it.
    struct Case {
        std::string path;
        bool named;
    } cases[] = {
        {"/investor/quotes/quotes.asp?Symbol=GB%3AABC", true},
        {std::string("/investor/quotes/quotes.asp?Symbol=GB%3A") + kCodeNoEnd, true},
        {std::string("/investor/quotes/quotes.asp?Symbol=GB%3A") + kCodeNoPage, false},
        {std::string("/investor/quotes/quotes.asp?Symbol=GB%3A") + kCodeNoPrice, false},
        {"/investor/quotes/quotes.asp?Symbol=", false},
        {std::string("/scripts/chrtsrv.dll?Symbol=GB%3AABC") + ChartPeriodSuffix(1), false},
    };
    for (const Case& c : cases) {
        // The two readings enclose the request, so the stamp needs no tolerance: asked at 100 and
        // answered at 101, both 100 and 101 pass.
        const std::int64_t before = UnixNow();
        auto result = Get(c.path);
        const std::int64_t after = UnixNow();
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->has_header("X-Quotelark-Source"), c.named) << c.path;
        EXPECT_EQ(result->has_header("X-Quotelark-Asked"), c.named) << c.path;
        // Without the header the value would be an empty string, on which stoll throws.
        if (!c.named) continue;
        EXPECT_EQ(result->get_header_value("X-Quotelark-Source"), "Simulated") << c.path;
        const std::int64_t answered = std::stoll(result->get_header_value("X-Quotelark-Asked"));
        EXPECT_GE(answered, before) << c.path;
        EXPECT_LE(answered, after) << c.path;
    }
}

// The suite's server still listens here. Socket options such as SO_REUSEPORT can let two servers
// share a port, which would split the requests between them, so the second bind has to fail.
TEST_F(QuoteServerTest, ASecondServerCannotTakeThePort) {
    LocalServer second;
    InstallRoutes(second, model);
    EXPECT_FALSE(second.BindToPort("127.0.0.1", port));
}

}  // namespace
}  // namespace quotelark::quoteserver
