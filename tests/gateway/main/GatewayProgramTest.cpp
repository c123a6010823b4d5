// SPDX-License-Identifier: GPL-3.0-or-later
// The gateway program itself with the user's settings file, against loopback fakes: the chart
// source refusing everything, Twelve Data answering. What it says on standard error and in its
// pages holds no key.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FakeKeyedSources.h"
#include "GatewayProcess.h"
#include "quotes/QuotePage.h"

namespace quotelark::quoteserver {
namespace {

using testing::FakeKeyedSources;
using testing::GatewayProcess;

// Runs the real program as a child process for each test and checks it from outside, by its pages,
// its standard error and the calls the fake sources counted. A test writes the settings file,
// starts the gateway, asks for pages, ends the gateway and then reads its standard error. Get()
// and Errors() also add what they read to one shared text, which ExpectNoKey() searches, so that
// check belongs at the end of a test.
class GatewayProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* binDir = std::getenv("QUOTELARK_BIN_DIR");
        // This has to stop SetUp here, since building a std::string from a null pointer on the
        // next line is undefined.
        ASSERT_NE(binDir, nullptr);
        program = std::string(binDir) + "/quotelark-quoteserver";
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() /
                 ("quotelark-program-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        settings = (folder / "sources.ini").string();
        errors = (folder / "stderr.txt").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // mode is set. chmod gives the exact mode whatever the umask is, and the tests depend on those
    // bits.
    void WriteSettings(mode_t mode) {
        std::ofstream(settings) << "[Keys]\ntwelvedata=" << FakeKeyedSources::kTwelveDataKey
                                << "\nfinnhub=" << FakeKeyedSources::kFinnhubKey
                                << "\nalphavantage=" << FakeKeyedSources::kAlphaVantageKey
                                << "\n[Order]\nGB=yahoo,twelvedata\nthis line is wrong\n";
        chmod(settings.c_str(), mode);
    }
    std::unique_ptr<GatewayProcess> Run() {
        return std::make_unique<GatewayProcess>(
            std::vector<std::string>{program, "--live", "--port", "0", "--sources", settings,
                                     "--yahoo-base", fake.RefusingChartBase(), "--cookie-base",
                                     fake.RefusingCookieBase(), "--nasdaq-base",
                                     fake.Base() + "/nasdaq", "--finnhub-base", fake.FinnhubBase(),
                                     "--twelvedata-base", fake.TwelveDataBase(),
                                     "--alphavantage-base", fake.AlphaVantageBase()},
            errors);
    }
    std::string Get(int port, const std::string& path) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60, 0);
        auto result = client.Get(path);
        const std::string body = result ? result->body : "(no answer)";
        produced += body + "\n";
        return body;
    }
    std::string Price(int port) {
        std::string price;
        // The condition is finished before either branch is read, so price already holds what
        // CutPrice wrote. A failed request gives "(no answer)", which also ends as "(no price)"
        // here.
        return CutPrice(Get(port, "/investor/quotes/quotes.asp?Symbol=GB%3AVOD"), price) ==
                       PriceCut::Found
                   ? price
                   : "(no price)";
    }
    // Call it after End(), or lines the gateway has yet to write are missing from both the result
    // and the key check.
    std::string Errors() {
        std::ifstream file(errors);
        std::ostringstream text;
        text << file.rdbuf();
        produced += text.str();
        return text.str();
    }
    void ExpectNoKey() {
        for (const char* key : {FakeKeyedSources::kFinnhubKey, FakeKeyedSources::kTwelveDataKey,
                                FakeKeyedSources::kAlphaVantageKey}) {
            EXPECT_EQ(produced.find(key), std::string::npos) << key << " in:\n" << produced;
        }
    }

    FakeKeyedSources fake;
    std::string program;
    std::filesystem::path folder;
    std::string settings, errors;
    std::string produced;  // every page and the standard error
};

TEST_F(GatewayProgramTest, WithTheUsersKeyAGbShareHasTheTwelveDataPriceWhenTheChartSourceRefuses) {
    WriteSettings(0600);
    auto gateway = Run();
    ASSERT_GT(gateway->Port(), 0);
    EXPECT_EQ(Price(gateway->Port()), "222.22");
    EXPECT_EQ(fake.Count("twelvedata:quote"), 1);
    // At least one, because the chart source may be tried more than once for a single lookup,
    // while the keyed source above must be asked exactly once.
    EXPECT_GE(fake.Count("refusing:chart"), 1);
    Get(gateway->Port(), "/");
    Get(gateway->Port(), "/status.json");
    gateway->End();
    const std::string said = Errors();
    // The wrong line comes after [Keys], three keys, [Order] and the GB line, so it is the
    // seventh. The price above shows that the good lines still count.
    EXPECT_NE(said.find("line 7: not a 'name=value' line; skipped"), std::string::npos) << said;
    ExpectNoKey();
}

TEST_F(GatewayProgramTest, ASettingsFileOthersCanReadIsNotUsed) {
    WriteSettings(0644);
    auto gateway = Run();
    ASSERT_GT(gateway->Port(), 0);
    // Without the file there is no Twelve Data key, so the source that would have given 222.22 is
    // not asked. The gateway still starts and serves the page.
    EXPECT_EQ(Price(gateway->Port()), "(no price)");
    EXPECT_EQ(fake.Count("twelvedata:quote"), 0);
    gateway->End();
    const std::string said = Errors();
    EXPECT_NE(said.find("not used, as others can read or change it (permissions 0644)"),
              std::string::npos)
        << said;
    ExpectNoKey();
}

}  // namespace
}  // namespace quotelark::quoteserver
