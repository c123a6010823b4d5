// SPDX-License-Identifier: GPL-3.0-or-later
// A keyed source whose server shows a certificate nobody vouches for: the lookup fails as that
// source's failure (not no network, not a refusal that rests it), the key reaches neither that
// server nor the log nor the reason.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HttpsClient.h"
#include "KeyedSources.h"
#include "LoopbackTlsServer.h"

namespace quotelark::quoteserver {
namespace {

TEST(KeyedPeerTrustTest, AnUntrustedServerFailsTheSourceWithoutItsKey) {
    const testing::TlsKey key = testing::MakeTlsKey();
    const testing::TlsCertificate certificate = testing::MakeTlsCertificate("127.0.0.1", key.get());
    ASSERT_TRUE(certificate);
    testing::LoopbackTlsServer server(certificate.get(), key.get());
    ASSERT_TRUE(server.Serving());
    const std::string secret = "S3cretKeyOfTheUser";
    for (const char* service : {"finnhub", "twelvedata", "alphavantage"}) {
        SCOPED_TRACE(service);
        std::string logText;
        SourceAnswer answer;
        {
            HttpsClient http;
            const KeyedSourceSettings settings{server.Base(), secret, {}};
            auto log = [&](const SourceFailure& failure) { logText += failure.Line() + "\n"; };
            std::unique_ptr<QuoteSource> source;
            if (std::string(service) == "finnhub") {
                source = std::make_unique<FinnhubSource>(http, settings, log);
            } else if (std::string(service) == "twelvedata") {
                source = std::make_unique<TwelveDataSource>(http, settings, log);
            } else {
                source = std::make_unique<AlphaVantageSource>(http, settings, log);
            }
            answer = source->Lookup({"US", "AAPL"}, true);
        }
        EXPECT_EQ(answer.outcome, Outcome::Failed);
        EXPECT_FALSE(answer.noNetwork) << answer.reason;
        EXPECT_FALSE(answer.outOfTime);
        EXPECT_FALSE(answer.refused);
        EXPECT_NE(answer.reason.find("certificate"), std::string::npos) << answer.reason;
        EXPECT_NE(logText.find("certificate"), std::string::npos) << logText;
        EXPECT_EQ(answer.reason.find(secret), std::string::npos) << answer.reason;
        EXPECT_EQ(logText.find(secret), std::string::npos) << logText;
    }
    EXPECT_EQ(server.Asked(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quotelark::quoteserver
