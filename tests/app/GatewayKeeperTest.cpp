// SPDX-License-Identifier: GPL-3.0-or-later
// The keeper of the local quote gateway, with a fake gateway and a fake transfer.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>

#include "FakeDiagnostics.h"
#include "FakeGatewayStarter.h"
#include "FakeShareSearch.h"
#include "FakeStatusDisplay.h"
#include "Fakes.h"
#include "app/GatewayKeeper.h"
#include "charts/ChartDownload.h"
#include "quotes/ShareUpdater.h"

namespace quotelark {
namespace {

// Checks which addresses count as the local gateway's, when the keeper starts that gateway, and
// what the caller of a quote page or share search then gets. The fake transfer reads the listening
// flag of the fake gateway, so a start by the keeper changes the answer to the next request. Tests
// clear the flag to kill the gateway and move the fake clock to pass the pause between starts. The
// search tests share the quote pages' keeper, and with it that pause.
TEST(LocalGatewayPortTest, OnlyPlainHttpOnTheGatewaysOwnLoopbackAddress) {
    const struct {
        const char* address;
        std::optional<int> port;
    } cases[] = {
        {"http://127.0.0.1:8642", 8642},
        {"HTTP://LocalHost:8642/", 8642},
        {"http://127.0.0.1:8642/investor/quotes/quotes.asp?Symbol=GB%3AABC", 8642},
        {"http://127.0.0.1", 80},
        {"http://127.0.0.1:/x", 80},
        {"http://127.0.0.1:65535", 65535},
        {"http://localhost?x=1", 80},
        {"http://127.0.0.1:0", std::nullopt},
        {"http://127.0.0.1:65536", std::nullopt},
        {"http://127.0.0.1:123456", std::nullopt},
        {"http://127.0.0.1:86a2", std::nullopt},
        {"http://127.0.0.2:8642", std::nullopt},  // the gateway listens on 127.0.0.1 only
        {"http://[::1]:8642", std::nullopt},
        {"https://127.0.0.1:8642", std::nullopt},  // the gateway speaks plain HTTP
        {"http://user@127.0.0.1:8642", std::nullopt},
        {"http://127.0.0.1.example.com:8642", std::nullopt},
        {"http://quotes.example.com:8642", std::nullopt},
        {"127.0.0.1:8642", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalGatewayPort(c.address), c.port) << c.address;
    }
}

// Begins with the prefix that Serve takes as the gateway's own, and its port is the one the keeper
// is built with. %3A is an encoded colon, so the symbol reads GB:ABC.
constexpr const char* kPage = "http://127.0.0.1:8642/investor/quotes/quotes.asp?Symbol=GB%3AABC";

// A gateway's answers: its pages while it listens (an empty one at /empty), a refused
// connection when it is gone; a failure set for the next request comes once instead.
class GatewayTransfer : public Transfer {
  public:
    // Keeps a reference, so the gateway must outlive the transfer, and a change of its listening
    // flag shows in the very next request.
    explicit GatewayTransfer(fakes::FakeGatewayStarter& gateway) : gateway_(gateway) {}
    // Holds refused requests too, in order, so a page asked for again after a start appears twice.
    std::vector<std::string> requests;
    std::map<std::string, std::string> pages;  // answers other than "page"
    std::optional<TransferFailure> next;
    TextAnswer FetchText(const std::string& url) override { return Serve(url); }
    ByteAnswer FetchBytes(const std::string& url) override {
        // Goes through Serve like the text requests, so the record, the one-time failure and the
        // listening check hold for both kinds.
        TextAnswer text = Serve(url);
        return {{text.body.begin(), text.body.end()}, text.failure, text.status, {}};
    }

  private:
    TextAnswer Serve(const std::string& url) {
        requests.push_back(url);
        // The exchange empties next as it is read, so a request repeated after a start gets the
        // ordinary answer. It comes before the listening check, which lets a test give a failure
        // that disagrees with the flag.
        if (next) return {{}, *std::exchange(next, std::nullopt), 0, {}};
        // True only when the address begins with the prefix, slash included. Another port, such as
        // 9000, is refused even while the gateway listens.
        const bool ours = url.rfind("http://127.0.0.1:8642/", 0) == 0;
        if (!gateway_.listening || !ours) return {{}, TransferFailure::Refused, 0, {}};
        if (auto page = pages.find(url); page != pages.end()) {
            return {page->second, TransferFailure::None, 200, {}};
        }
        // An empty page is still a success with status 200, which sets it apart from the empty
        // body of a refused request.
        return {
            url.find("/empty") == std::string::npos ? "page" : "", TransferFailure::None, 200, {}};
    }
    fakes::FakeGatewayStarter& gateway_;
};

// The order of the members matters: transfer binds to gateway, so gateway has to be built first.
class GatewayKeeperTest : public testing::Test {
  protected:
    fakes::FakeGatewayStarter gateway;
    GatewayTransfer transfer{gateway};
    fakes::FakeClock clock;
    fakes::FakeDiagnostics diagnostics;

    // The keeper works on the fixture's own fakes, so several keepers made in one test add to the
    // same records. No mode is passed; the test of the modes builds its keeper itself.
    GatewayKeeper Keeper(const std::string& address = "http://127.0.0.1:8642") {
        return GatewayKeeper(transfer, gateway, clock, diagnostics, address);
    }
    // Also checks the subsystem of every line, warning or not, so each call is a check in itself.
    std::vector<std::string> Warnings() const {
        std::vector<std::string> warnings;
        for (const auto& line : diagnostics.lines) {
            EXPECT_EQ(line.subsystem, Subsystem::Transfer);
            if (line.severity == Severity::Warning) warnings.push_back(line.text);
        }
        return warnings;
    }
};

TEST_F(GatewayKeeperTest, StartsTheGatewayWhenNothingListensOnTheLoopbackAddress) {
    GatewayKeeper keeper = Keeper();
    keeper.StartIfAbsent();
    EXPECT_EQ(gateway.probed, std::vector<std::string>{"127.0.0.1:8642"});
    EXPECT_EQ(gateway.starts, std::vector<int>{8642});
    // Only a listening gateway serves this page, so the body shows that the start took effect.
    EXPECT_EQ(keeper.FetchText(kPage).body, "page");
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(GatewayKeeperTest, UsesWhatAlreadyListensAndLeavesOtherAddressesAlone) {
    gateway.listening = true;
    Keeper().StartIfAbsent();
    EXPECT_TRUE(gateway.starts.empty());

    gateway.listening = false;
    for (const char* address :
         {"http://quotes.example.com:8642", "https://127.0.0.1:8642", "http://127.0.0.2:8642"}) {
        GatewayKeeper keeper = Keeper(address);
        keeper.StartIfAbsent();
        // This request is refused, since the address lacks the prefix of the gateway's pages. Even
        // a refusal must not lead to a probe or a start here.
        keeper.FetchText(std::string(address) + "/x");
        // The one probe is that of the first keeper, made while something listened. None of the
        // three addresses may add another.
        EXPECT_TRUE(gateway.probed.size() == 1 && gateway.starts.empty()) << address;
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(GatewayKeeperTest, AFailedStartIsOneWarningWithItsReason) {
    gateway.failure = "no quotelark-quoteserver in /opt/q/";
    GatewayKeeper keeper = Keeper();
    keeper.StartIfAbsent();
    // Updates go on failing; the gateway is tried again each minute, and the same reason is not
    // told again.
    for (int minute = 0; minute < 3; ++minute) {
        EXPECT_EQ(keeper.FetchText(kPage).body, "");
        // One second more than the minute's pause, so the next fetch may try a start again.
        clock.Advance(61);
    }
    // One try by StartIfAbsent and one by each of the three fetches. The first fetch comes with no
    // time passed, so the try at the beginning does not open the pause.
    EXPECT_EQ(gateway.starts.size(), 4u);
    const std::vector<std::string> warnings = Warnings();
    int startWarnings = 0;
    for (const std::string& warning : warnings) {
        // Picks out the warnings about the start by their words, so a warning of another kind does
        // not upset the count.
        if (warning.find("could not be started") != std::string::npos) {
            ++startWarnings;
            EXPECT_NE(warning.find("127.0.0.1:8642"), std::string::npos) << warning;
            EXPECT_NE(warning.find(gateway.failure), std::string::npos) << warning;
        }
    }
    EXPECT_EQ(startWarnings, 1);

    // Another reason is news.
    gateway.failure = "quotelark-quoteserver ended at once (exit status 1)";
    keeper.FetchText(kPage);
    EXPECT_NE(Warnings().back().find("exit status 1"), std::string::npos);
}

TEST_F(GatewayKeeperTest, AGatewayGoneDuringAnUpdateIsStartedAgainAndThatUpdateGetsItsPage) {
    GatewayKeeper keeper = Keeper();
    keeper.StartIfAbsent();
    gateway.listening = false;  // killed

    // The first request is refused, the keeper starts the gateway and asks again, and the caller
    // sees only the second answer.
    EXPECT_EQ(keeper.FetchText(kPage).body, "page");
    EXPECT_EQ(gateway.starts.size(), 2u);
    EXPECT_EQ(transfer.requests, (std::vector<std::string>{kPage, kPage}));
    EXPECT_EQ(Warnings().size(), 1u);  // that it was gone

    // Gone again within the minute: not started again; that update fails as without it.
    gateway.listening = false;
    // The pause runs from the second start: at 59 seconds a fetch starts nothing, and one second
    // later, at exactly 60, it does. The failed fetch in between does not lengthen the pause.
    clock.Advance(59);
    EXPECT_TRUE(keeper.FetchBytes(kPage).body.empty());
    EXPECT_EQ(gateway.starts.size(), 2u);
    clock.Advance(1);
    EXPECT_EQ(keeper.FetchBytes(kPage).body, (std::vector<std::uint8_t>{'p', 'a', 'g', 'e'}));
    EXPECT_EQ(gateway.starts.size(), 3u);
}

TEST_F(GatewayKeeperTest, AGatewayStartedAgainIsStartedInTheModeOfTheFirstStart) {
    for (const GatewayMode mode : {GatewayMode::Simulated, GatewayMode::Live}) {
        SCOPED_TRACE(mode == GatewayMode::Live ? "live" : "simulated");
        // The rounds share one gateway, which the round before leaves listening and with two modes
        // recorded. Both are reset so that this round begins with a start of its own.
        gateway.modes.clear();
        gateway.listening = false;
        GatewayKeeper keeper(transfer, gateway, clock, diagnostics, "http://127.0.0.1:8642", mode);
        keeper.StartIfAbsent();
        gateway.listening = false;  // killed
        EXPECT_EQ(keeper.FetchText(kPage).body, "page");
        // The first entry comes from StartIfAbsent, the second from the fetch that found the
        // gateway gone.
        EXPECT_EQ(gateway.modes, (std::vector<GatewayMode>{mode, mode}));
        clock.Advance(61);
    }
}

TEST_F(GatewayKeeperTest, OneUpdateThroughTheKeeperShowsThePriceAfterTheGatewayWasGone) {
    const std::string address = "http://127.0.0.1:8642";
    transfer.pages[kPage] =
        "<TR><TD COLSPAN=5 HEIGHT=18 NOWRAP>Share</TD></TR>\r\n<TR><TD NOWRAP>Last</TD>\r\n"
        "<TD ALIGN=RIGHT NOWRAP><FONT><B>80.25</B></FONT></TD>";
    GatewayKeeper keeper = Keeper(address);
    keeper.StartIfAbsent();
    gateway.listening = false;  // gone before the update

    SharedState state;
    state.ChartPeriod = 3;
    fakes::FakeConnection connection;
    fakes::FakeStatusDisplay display;
    fakes::FakeFileSystem files;
    fakes::FakeLocale locale;
    // The downloader and the updater both get the keeper as their transfer, so neither has to know
    // that a gateway was started in the middle of an update.
    ChartDownloader charts(state, keeper, files, address);
    ShareUpdater updater(state, connection, keeper, display, charts, clock, locale, address,
                         diagnostics);
    std::vector<ShareEntry> lstshares = ShareEntries({"ABC,,,5,GB,0"});
    std::string priceBox;
    updater.UpdateShare(0, lstshares, priceBox);

    EXPECT_EQ(display.shown.back().tip, "80.25 - (ABC) - Updated 14:05");
    // The last field goes from 0 to the 80.25 of the page, so the price came from the repeated
    // request within the same update.
    EXPECT_EQ(lstshares[0].Text(), "ABC,,,5,GB,80.25");
    EXPECT_EQ(gateway.starts.size(), 2u);
}

TEST_F(GatewayKeeperTest, FailuresWhileItListensAndOfOtherAddressesStartNothing) {
    GatewayKeeper keeper = Keeper();
    keeper.StartIfAbsent();
    transfer.requests.clear();
    // A failed request while the gateway listens (a time limit, an empty answer).
    EXPECT_EQ(keeper.FetchText("http://127.0.0.1:8642/empty").body, "");
    // A chart server elsewhere that fails.
    gateway.listening = false;
    // The keeper watches port 8642, so a refusal on port 9000 says nothing about its gateway,
    // although that is down as well.
    EXPECT_EQ(keeper.FetchText("http://127.0.0.1:9000/chart").body, "");
    EXPECT_EQ(gateway.starts.size(), 1u);
    // One request for each fetch: neither failure is followed by a second try.
    EXPECT_EQ(transfer.requests.size(), 2u);
}

TEST_F(GatewayKeeperTest, TheFailureTellsWhetherTheGatewayIsGoneAndAsksOnlyWhereItCannot) {
    using F = TransferFailure;
    const struct {
        const char* name;
        TransferFailure failure;
        bool listening;  // what the question whether something listens would find
        bool asked;      // whether the keeper asks it
        bool started;    // whether the gateway is started again
    } cases[] = {
        {"refused", F::Refused, true, false, true},
        {"cut and gone", F::Cut, false, true, true},
        {"cut, still there", F::Cut, true, true, false},
        {"no connection", F::ConnectionFailed, false, true, true},
        {"unknown host", F::UnknownHost, false, true, true},
        // Something answered, or took the connection and kept it: it is there.
        {"time limit", F::TimedOut, false, false, false},
        {"over the cap", F::OverCap, false, false, false},
        {"error page", F::HttpStatus, false, false, false},
        {"not HTTP", F::BadAnswer, false, false, false},
        {"redirect", F::RefusedRedirect, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place because transfer refers to this very object; the assignment also
        // empties the records of the case before.
        gateway = fakes::FakeGatewayStarter();
        gateway.listening = c.listening;
        transfer.requests.clear();
        // Spent by the first request. After a start the second one gets "page", which is why a
        // started case ends with no failure.
        transfer.next = c.failure;
        // StartIfAbsent is not called, so the probes and starts counted below come from the fetch
        // alone. In the "refused" case something listens, yet the gateway is started: the keeper
        // took the failure's word without asking.
        GatewayKeeper keeper = Keeper();
        const TextAnswer answer = keeper.FetchText(kPage);
        EXPECT_EQ(gateway.probed.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(gateway.starts.size(), c.started ? 1u : 0u);
        EXPECT_EQ(transfer.requests.size(), c.started ? 2u : 1u);
        EXPECT_EQ(answer.failure, c.started ? F::None : c.failure);
    }
}

class KeptShareSearchTest : public GatewayKeeperTest {
  protected:
    // Asks through the keeper's search and keeps every answer it gives.
    void Find(KeptShareSearch& kept, const std::string& text) {
        kept.Find(text, [this](ShareSearch::Result result) { answers.push_back(result); });
    }
    // Records the texts asked and keeps the callbacks, so each test decides when a search is
    // answered and with what.
    fakes::FakeShareSearch search;
    std::vector<ShareSearch::Result> answers;
    const std::vector<ShareSuggestion> lark{{"LARK", "GB", "Lark plc", "LSE"}};
};

TEST_F(KeptShareSearchTest, ASearchThatFindsTheGatewayGoneGetsItStartedAndAsksOnceMore) {
    GatewayKeeper keeper = Keeper();
    keeper.StartIfAbsent();
    gateway.listening = false;  // killed
    KeptShareSearch kept(search, keeper, "http://127.0.0.1:8642");

    Find(kept, "lark");
    // The refusal makes the keeper start the gateway and the same text is asked again, which adds
    // a second callback. The later back() is therefore the one of the repeated search.
    search.answers.back()({{}, TransferFailure::Refused});
    EXPECT_EQ(gateway.starts.size(), 2u);
    EXPECT_EQ(search.asked, (std::vector<std::string>{"lark", "lark"}));
    // The refusal is held back while the second try is open, so the caller gets one answer in all.
    EXPECT_TRUE(answers.empty());
    search.answers.back()({lark});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].found, lark);
    EXPECT_EQ(Warnings().size(), 1u);  // that it was gone

    // The minute's pause is the quote pages' too: a page that finds it gone again within it
    // starts nothing, nor does a search.
    gateway.listening = false;
    // Half of the minute that began with the start above, so both the page and the search fall
    // within the pause.
    clock.Advance(30);
    keeper.FetchText(kPage);
    Find(kept, "lar");
    search.answers.back()({{}, TransferFailure::Refused});
    EXPECT_EQ(gateway.starts.size(), 2u);
    ASSERT_EQ(answers.size(), 2u);
    // With no start to wait for, the refusal is passed on as it came.
    EXPECT_EQ(answers[1].failure, TransferFailure::Refused);
    EXPECT_TRUE(answers[1].found.empty());
}

TEST_F(KeptShareSearchTest, AnAnsweredSearchAndOneElsewhereStartNothing) {
    GatewayKeeper keeper = Keeper();
    keeper.StartIfAbsent();
    gateway.listening = false;
    KeptShareSearch kept(search, keeper, "http://127.0.0.1:8642");
    Find(kept, "lark");
    // An error status means that something answered, so nothing is started although the flag says
    // the gateway is down.
    search.answers.back()({{}, TransferFailure::HttpStatus});
    KeptShareSearch elsewhere(search, keeper, "http://quotes.example.com:8642");
    Find(elsewhere, "lark");
    search.answers.back()({{}, TransferFailure::Refused});

    EXPECT_EQ(gateway.starts.size(), 1u);
    EXPECT_EQ(search.asked.size(), 2u);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].failure, TransferFailure::HttpStatus);
    EXPECT_EQ(answers[1].failure, TransferFailure::Refused);
}

TEST_F(KeptShareSearchTest, ASearchEndedWhileTheGatewayStartsIsNeitherAskedAgainNorAnswered) {
    GatewayKeeper keeper = Keeper();
    keeper.StartIfAbsent();
    KeptShareSearch kept(search, keeper, "http://127.0.0.1:8642");
    const struct {
        const char* name;
        // Runs inside the start, between the refusal and the moment the search would be repeated.
        std::function<void()> meanwhile;
        std::vector<std::string> asked;  // of the search, in all
    } cases[] = {
        {"cancelled", [&] { kept.Cancel(); }, {"lark"}},
        {"asked anew", [&] { Find(kept, "lar"); }, {"lark", "lar"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        search = fakes::FakeShareSearch();
        answers.clear();
        gateway.listening = false;  // killed
        gateway.whileStarting = c.meanwhile;
        // Takes the second round past the pause opened by the start in the first.
        clock.Advance(61);
        Find(kept, "lark");
        // The front callback is that of "lark", even when "lar" has been asked during the start.
        search.answers.front()({{}, TransferFailure::Refused});
        // "lark" stands once in both cases, so it was not repeated. No answer is ever given to
        // "lar", so the answers stay empty there too.
        EXPECT_EQ(search.asked, c.asked);
        EXPECT_TRUE(answers.empty());
    }
}

}  // namespace
}  // namespace quotelark
