// SPDX-License-Identifier: GPL-3.0-or-later
// The status page in a real browser: the gateway program in live mode against a fake of the
// public sources on loopback, after the sources have answered, failed and said not found; headless
// Chromium loads the page (no script needed) and its document is read back. Also the program's
// own share search, live and simulated.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FakeLiveSource.h"
#include "GatewayProcess.h"

namespace quotelark::quoteserver {
namespace {

using testing::FakeLiveSource;
using testing::GatewayProcess;

// What headless Chromium makes of a page: its document after loading, as HTML.
std::string BrowserDom(const std::string& url, const std::filesystem::path& profile) {
    const std::string command =
        "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic "
        "--no-first-run --disable-background-networking --disable-component-update "
        "--disable-sync --no-proxy-server --no-pings --disable-domain-reliability "
        // No name resolves but the loopback address: the browser reaches nothing else.
        "--host-resolver-rules='MAP * ~NOTFOUND, EXCLUDE 127.0.0.1' --user-data-dir=" +
        profile.string() + " --dump-dom '" + url + "' 2>/dev/null";
    std::string dom;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return dom;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) dom.append(buffer, got);
    pclose(pipe);
    return dom;
}

// The row of the element with this id, from its start to the end of the row.
std::string Row(const std::string& dom, const std::string& id) {
    const std::size_t start = dom.find("id=\"" + id + "\"");
    if (start == std::string::npos) return "(no row " + id + ")";
    return dom.substr(start, dom.find("</tr>", start) - start);
}

TEST(StatusPageBrowserTest, ABrowserShowsWhatTheGatewayIsDoing) {
    ASSERT_EQ(std::system("command -v chromium >/dev/null"), 0)
        << "Debian's chromium is needed (scripts/deps.sh installs it)";
    const char* binDir = std::getenv("QUOTELARK_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    FakeLiveSource fake;
    GatewayProcess gateway({std::string(binDir) + "/quotelark-quoteserver", "--live", "--port", "0",
                            "--yahoo-base", fake.Base(), "--cookie-base", fake.CookieBase(),
                            "--nasdaq-base", fake.NasdaqBase()});
    ASSERT_GT(gateway.Port(), 0);
    httplib::Client client("127.0.0.1", gateway.Port());
    client.set_read_timeout(60, 0);
    for (const char* symbol : {"US%3AAAPL", "GB%3AFAIL", "US%3ANOSUCH", "US%3AGUARD"}) {
        auto result = client.Get(std::string("/investor/quotes/quotes.asp?Symbol=") + symbol);
        ASSERT_TRUE(result) << symbol;
    }
    ASSERT_TRUE(client.Get("/search?q=vodafone"));

    // The facts as JSON: a cookie and crumb held, never shown.
    auto json = client.Get("/status.json");
    ASSERT_TRUE(json);
    const nlohmann::json status = nlohmann::json::parse(json->body);
    EXPECT_EQ(status["mode"], "live");
    EXPECT_EQ(status["cookieAndCrumbHeld"], true);
    EXPECT_EQ(status["shares"].size(), 4u);
    EXPECT_EQ(status["upstreamCalls"]["lastHour"], 4);
    EXPECT_EQ(json->body.find(FakeLiveSource::kCrumb), std::string::npos);
    EXPECT_EQ(json->body.find("fakecookie"), std::string::npos);

    const std::filesystem::path profile =
        std::filesystem::temp_directory_path() / ("quotelark-browser-" + std::to_string(getpid()));
    std::filesystem::remove_all(profile);
    const std::string dom =
        BrowserDom("http://127.0.0.1:" + std::to_string(gateway.Port()) + "/", profile);
    std::filesystem::remove_all(profile);
    ASSERT_NE(dom.find("<table id=\"shares\""), std::string::npos) << dom.substr(0, 2000);

    EXPECT_NE(Row(dom, "mode").find(">live<"), std::string::npos) << Row(dom, "mode");
    EXPECT_NE(dom.find("id=\"session\">held<"), std::string::npos);
    EXPECT_NE(dom.find("id=\"calls-hour\">4<"), std::string::npos);
    EXPECT_NE(dom.find("id=\"search-calls-minute\">1 of at most 30<"), std::string::npos);
    // Answered: the price, its currency, an age.
    const std::string aapl = Row(dom, "share-US:AAPL");
    EXPECT_NE(aapl.find("231.40 USD"), std::string::npos) << aapl;
    EXPECT_NE(aapl.find("<td>found</td>"), std::string::npos) << aapl;
    // Failed: no price, and why.
    const std::string fail = Row(dom, "share-GB:FAIL");
    EXPECT_NE(fail.find("<td>-</td>"), std::string::npos) << fail;
    EXPECT_NE(fail.find("failed: "), std::string::npos) << fail;
    EXPECT_NE(fail.find("status 500"), std::string::npos) << fail;
    // Not found.
    const std::string nosuch = Row(dom, "share-US:NOSUCH");
    EXPECT_NE(nosuch.find("not found"), std::string::npos) << nosuch;
    // The primary source: a success and a failure, with its reason.
    const std::string primary = Row(dom, "source-primary: chart answers");
    EXPECT_EQ(primary.find("<td>never"), std::string::npos) << primary;
    EXPECT_NE(primary.find("GB:FAIL"), std::string::npos) << primary;
    EXPECT_EQ(dom.find(FakeLiveSource::kCrumb), std::string::npos);
    EXPECT_EQ(dom.find("<script"), std::string::npos);
}

// The program's own wiring of /search: live against the fake's search answer, and simulated.
TEST(GatewayProgramSearchTest, LiveAndSimulatedProgramsAnswerSearches) {
    const char* binDir = std::getenv("QUOTELARK_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    const std::string program = std::string(binDir) + "/quotelark-quoteserver";
    FakeLiveSource fake;
    {
        GatewayProcess live({program, "--live", "--port", "0", "--yahoo-base", fake.Base(),
                             "--cookie-base", fake.CookieBase(), "--nasdaq-base",
                             fake.NasdaqBase()});
        ASSERT_GT(live.Port(), 0);
        httplib::Client client("127.0.0.1", live.Port());
        client.set_read_timeout(60, 0);
        for (int i = 0; i < 2; ++i) {
            auto result = client.Get("/search?q=Vodafone");
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, 200);
            const nlohmann::json answer = nlohmann::json::parse(result->body);
            ASSERT_FALSE(answer["results"].empty()) << result->body;
            EXPECT_EQ(answer["results"][0]["code"], "VOD");
            EXPECT_EQ(answer["results"][0]["country"], "GB");
        }
        EXPECT_EQ(fake.Count("search:vodafone"), 1);
        auto failed = client.Get("/search?q=fail");
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->status, 502);
        auto status = client.Get("/status.json");
        ASSERT_TRUE(status);
        const nlohmann::json facts = nlohmann::json::parse(status->body);
        EXPECT_EQ(facts["search"]["upstreamCalls"]["lastMinute"], 2);
        EXPECT_EQ(facts["search"]["asked"], 3);
    }
    GatewayProcess simulated({program, "--port", "0", "--freeze"});
    ASSERT_GT(simulated.Port(), 0);
    httplib::Client client("127.0.0.1", simulated.Port());
    auto result = client.Get("/search?q=lark");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(nlohmann::json::parse(result->body)["results"][0]["code"], "LARK");
}

}  // namespace
}  // namespace quotelark::quoteserver
