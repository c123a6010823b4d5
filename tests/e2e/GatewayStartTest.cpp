// SPDX-License-Identifier: GPL-3.0-or-later
// The program starts its own quote gateway when nothing serves its loopback address, and the
// gateway ends with the program: the build's program folder, sources faked on loopback.
#include "GatewayScenarios.h"

namespace quotelark::e2e {
namespace {

TEST(GatewayStartTest, ProgramStartsItsGatewayRestartsItAndEndsIt) {
    ProgramStartsItsGatewayAndEndsIt({});
}

TEST(GatewayStartTest, TheChartSourceRefusingAGbShareShowsTheTwelveDataPrice) {
    TheChartSourceRefusingAGbShareShowsTheTwelveDataPrice({});
}

TEST(GatewayStartTest, WithoutSourcesErrorsShowSoonAndACrashEndsTheGateway) {
    WithoutSourcesErrorsShowSoonAndASignalEndsBoth({}, SIGKILL);
}

TEST(GatewayStartTest, WithoutSourcesErrorsShowSoonAndSigtermEndsTheGateway) {
    WithoutSourcesErrorsShowSoonAndASignalEndsBoth({}, SIGTERM);
}

// The simulated gateway serves the program, whose settings ask for the simulation; it dies, and
// one Refresh starts it again as the simulation: the price comes back made up, not as the error
// of a live gateway without its sources.
TEST(GatewayStartTest, AGatewayStartedAgainServesTheSimulationItWasAskedFor) {
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    ASSERT_TRUE(session.StartQuoteServer({"--freeze"})) << session.Error().toStdString();
    const int port = session.QuoteServerPort();
    ProgramOptions options = GatewayProgram({}, port);
    options.settings += "[Gateway]\nMode=simulate\n";
    options.shareList = "LARK,,,999,GB,0\r\n";
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();
    const auto simulated = [&] { return session.Tip(0).contains(" - (LARK) - Updated "); };
    ASSERT_TRUE(session.WaitFor(
        [&] { return !session.ProgramRunning() || (session.ItemCount() == 1 && simulated()); },
        60s))
        << Tips(session).toStdString();
    EXPECT_EQ(GatewayOf(session.ProgramProcessId()), 0) << "the program used the one there";

    session.StopQuoteServer();
    ASSERT_TRUE(session.WaitFor([&] { return !Listens(port); }, 60s));
    PickFromMenu(session, 0, {"Down", "Return"});
    // The Refresh starts the gateway while it fetches, then shows what came.
    const auto outcome = [&] {
        return simulated() || session.Tip(0).contains("Cannot find share value");
    };
    ASSERT_TRUE(session.WaitFor(
        [&] {
            return !session.ProgramRunning() ||
                   (GatewayOf(session.ProgramProcessId()) != 0 && outcome());
        },
        60s))
        << Tips(session).toStdString();
    EXPECT_TRUE(simulated()) << Tips(session).toStdString();
    EXPECT_TRUE(Listens(port));

    PickFromMenu(session, 0, {"Up", "Return"});
    ASSERT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 60s));
    EXPECT_TRUE(session.WaitFor([&] { return !Listens(port); }, 60s))
        << "the gateway outlived the program";
}

}  // namespace
}  // namespace quotelark::e2e
