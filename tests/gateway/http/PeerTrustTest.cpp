// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTPS client against servers on loopback under certificates made here: a peer it does not
// trust is refused before anything is sent to it, as that source's failure (not as no network),
// with no body and no key in the reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HttpsClient.h"
#include "LoopbackTlsServer.h"

namespace quotelark::quoteserver {
namespace {

using testing::LoopbackTlsServer;
using testing::MakeTlsCertificate;
using testing::MakeTlsKey;
using testing::TlsCertificate;
using testing::TlsKey;

constexpr const char* kKey = "K3yN0tForAnyLog";

// Two authorities, one of which the client may be told to trust, and the server's key.
struct Authorities {
    TlsKey trustedKey = MakeTlsKey();
    TlsCertificate trusted =
        MakeTlsCertificate("Quotelark Test Authority", trustedKey.get(), nullptr, nullptr, true);
    TlsKey otherKey = MakeTlsKey();
    TlsCertificate other =
        MakeTlsCertificate("Unknown Test Authority", otherKey.get(), nullptr, nullptr, true);
    TlsKey serverKey = MakeTlsKey();
};

TEST(PeerTrustTest, APeerNotTrustedIsRefusedAsThatSourcesFailure) {
    Authorities made;
    ASSERT_TRUE(made.trusted && made.other && made.serverKey);
    const struct Case {
        const char* what;
        // The server's certificate.
        std::function<TlsCertificate(Authorities&)> certificate;
        bool trustTestAuthority;  // else the client trusts the system's authorities, as it does
        bool trusted;             // whether the exchange is to complete
    } cases[] = {
        {"self-signed, for 127.0.0.1",
         [](Authorities& a) { return MakeTlsCertificate("127.0.0.1", a.serverKey.get()); }, false,
         false},
        {"signed by an authority the system does not know",
         [](Authorities& a) {
             return MakeTlsCertificate("127.0.0.1", a.serverKey.get(), a.other.get(),
                                       a.otherKey.get());
         },
         false, false},
        {"signed by an authority other than the one trusted",
         [](Authorities& a) {
             return MakeTlsCertificate("127.0.0.1", a.serverKey.get(), a.other.get(),
                                       a.otherKey.get());
         },
         true, false},
        {"by the trusted authority, for another name",
         [](Authorities& a) {
             return MakeTlsCertificate("example.invalid", a.serverKey.get(), a.trusted.get(),
                                       a.trustedKey.get());
         },
         true, false},
        // That the server serves, and that the trust handed in is the one used.
        {"by the trusted authority, for 127.0.0.1",
         [](Authorities& a) {
             return MakeTlsCertificate("127.0.0.1", a.serverKey.get(), a.trusted.get(),
                                       a.trustedKey.get());
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TlsCertificate certificate = c.certificate(made);
        ASSERT_TRUE(certificate);
        LoopbackTlsServer server(certificate.get(), made.serverKey.get());
        ASSERT_TRUE(server.Serving());
        const std::string target = "/v1/quote?symbol=AAPL&apikey=" + std::string(kKey);
        HttpAnswer answer;
        {
            HttpsSettings settings;
            if (c.trustTestAuthority) settings.authorities = testing::TlsPem(made.trusted.get());
            HttpsClient client(settings);
            answer =
                client.Get(server.Base() + target, std::chrono::steady_clock::time_point::max(),
                           {std::string("X-Api-Key: ") + kKey});
        }  // a kept connection closes here, so the server stops at once
        if (c.trusted) {
            EXPECT_TRUE(answer.completed) << answer.error;
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(answer.body, testing::kTlsAnswer);
            EXPECT_EQ(server.Asked(), std::vector<std::string>{target});
            continue;
        }
        EXPECT_FALSE(answer.completed);
        EXPECT_FALSE(answer.unreachable) << answer.error;  // the network is there
        EXPECT_FALSE(answer.OutOfTime());
        EXPECT_EQ(answer.status, 0);
        EXPECT_EQ(answer.body, "");
        EXPECT_NE(answer.error.find("certificate"), std::string::npos) << answer.error;
        // Neither the address nor the key is in the reason, which goes to the log and the page.
        EXPECT_EQ(answer.error.find("/v1/quote"), std::string::npos) << answer.error;
        EXPECT_EQ(answer.error.find(kKey), std::string::npos) << answer.error;
        // Nothing was sent: the key in the address and the header never reached that peer.
        EXPECT_EQ(server.Asked(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace quotelark::quoteserver
