// SPDX-License-Identifier: GPL-3.0-or-later
// The gateway program ends with its standard input when told: the program that starts it holds a
// pipe there, so the gateway ends with it on every system.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <string>

#include "GatewayChild.h"

namespace {

using namespace std::chrono_literals;

std::string Program() {
    const char* binDir = std::getenv("QUOTELARK_BIN_DIR");
    return std::string(binDir != nullptr ? binDir : ".") + "/" QUOTELARK_QUOTESERVER_NAME;
}

TEST(ProgramEndTest, ItServesUntilItsStandardInputClosesThenEndsCleanly) {
    quotelark::testing::GatewayChild gateway({Program(), "--port", "0", "--end-with-stdin"});
    ASSERT_GT(gateway.Port(), 0);
    httplib::Client client("127.0.0.1", gateway.Port());
    client.set_read_timeout(30, 0);
    const auto page = client.Get("/investor/quotes/quotes.asp?Symbol=GB%3ALARK");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("GB:LARK"), std::string::npos);
    gateway.CloseInput();
    // The wait ends as soon as it has ended; the bound is only a safety net.
    EXPECT_EQ(gateway.WaitForExit(60s), 0);
}

}  // namespace
