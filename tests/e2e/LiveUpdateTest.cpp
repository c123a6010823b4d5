// SPDX-License-Identifier: GPL-3.0-or-later
// Live prices end to end: the real program, against the quote server in live mode, against a
// fake of the public sources on loopback. The tips show the fixtures' prices.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTime>
#include <string>

#include "DesktopSession.h"
#include "FakeLiveSource.h"

namespace quotelark::e2e {
namespace {

TEST(LiveUpdateTest, TheTipsShowTheSourcesPrices) {
    testing::FakeLiveSource fake;
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    ASSERT_TRUE(session.QuoteServerAvailable());
    ASSERT_TRUE(
        session.StartQuoteServer({"--live", "--yahoo-base", QString::fromStdString(fake.Base()),
                                  "--cookie-base", QString::fromStdString(fake.CookieBase()),
                                  "--nasdaq-base", QString::fromStdString(fake.NasdaqBase())}))
        << session.Error().toStdString();

    ProgramOptions options;
    options.shareList =
        "AAPL,,,5,US,0\r\n"    // dollars
        "VOD,100,,5,GB,0\r\n"  // pence, and a buy trigger typed in pence
        "NOSUCH,,,5,US,0\r\n"  // no such share
        "FAIL,,,5,GB,0\r\n";   // the source fails, nothing to fall back on
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();

    const QString expected[] = {
        "231.40 - (AAPL) - Updated ",
        "72.46 - (VOD) - Updated ",
        "Last Update:  Error ... Not Found",
        "Last Update:  Cannot find share value",
    };
    const int count = int(std::size(expected));
    auto tips = [&] {
        std::string all;
        for (int i = 0; i < session.ItemCount(); ++i) all += session.Tip(i).toStdString() + "\n";
        return all + session.ProgramOutput().toStdString();
    };
    ASSERT_TRUE(session.WaitFor(
        [&] {
            return !session.ProgramRunning() ||
                   (session.ItemCount() == count &&
                    session.Tip(count - 1).startsWith(expected[count - 1]));
        },
        90s))
        << tips();
    ASSERT_TRUE(session.ProgramRunning()) << session.ProgramOutput().toStdString();
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(session.Tip(i).startsWith(expected[i]))
            << session.Tip(i).toStdString() << " is not " << expected[i].toStdString();
    }
    // One upstream call for each share's page and chart together.
    EXPECT_EQ(fake.Count("chart:AAPL"), 1);
    EXPECT_EQ(fake.Count("chart:VOD.L"), 1);
}

}  // namespace
}  // namespace quotelark::e2e
