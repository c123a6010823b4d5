// SPDX-License-Identifier: GPL-3.0-or-later
// Alert notifications through the share update: one notification each time a share's update
// ends on an alert picture that its last complete update did not end on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeDiagnostics.h"
#include "FakeNotifier.h"
#include "FakeStatusDisplay.h"
#include "Fakes.h"
#include "quotes/ShareUpdater.h"
#include "sharelist/ShareList.h"

namespace quotelark {
namespace {

using fakes::SentNotice;

// Plays price updates through a real ShareUpdater whose surroundings are fakes, and checks which
// notices reach the fake notifier. A test picks its shares as entry texts; Update scripts the
// server's next answer for one share and runs that share's update. The alert a share is in is
// remembered from one update to the next, so the order of the calls within a test decides what is
// sent.
const std::string kServer = "http://quotes.test";

// Must match the address the updater asks for letter by letter, as it is the key of the scripted
// answer; GB is fixed, so this fits only shares of that country.
std::string QuoteUrlOf(const std::string& code) {
    return kServer + "/investor/quotes/quotes.asp?Symbol=GB%3A" + code;
}

// Holds just what the price cut looks for: the page marker, the price marker ending in Last, 39
// characters up to the price, and the closing tag that ends it.
std::string QuotePageWith(const std::string& price) {
    return "<TR><TD COLSPAN=5 HEIGHT=18 NOWRAP>Share</TD></TR>\r\n<TR><TD NOWRAP>Last"
           "</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT><B>" +
           price + "</B></FONT></TD>";
}

class AlertNoticesTest : public ::testing::Test {
  protected:
    // What the quote server answers for a share at its next update.
    enum class Answer { Price, NoAnswer, NotAQuotePage, NoPrice, Offline };

    void Update(int index, Answer answer, const std::string& price = "") {
        const std::string code = lstshares[static_cast<std::size_t>(index)].Code();
        connection.flags = answer == Answer::Offline ? 0 : kConnectionLan;
        // Takes out the answer of an earlier update first; otherwise NoAnswer after a price of 99
        // would fetch the 99 page again.
        transfer.responses.erase(QuoteUrlOf(code));
        if (answer == Answer::Price) transfer.responses[QuoteUrlOf(code)] = QuotePageWith(price);
        if (answer == Answer::NotAQuotePage) transfer.responses[QuoteUrlOf(code)] = "<HTML></HTML>";
        if (answer == Answer::NoPrice) {
            // Carries the page marker but no price marker, so it passes for a quote page, unlike
            // the bare HTML above.
            transfer.responses[QuoteUrlOf(code)] = "COLSPAN=5 HEIGHT=18 NOWRAP>no price here";
        }
        updater.UpdateShare(static_cast<std::int16_t>(index), lstshares, priceBox);
    }

    SharedState state;
    fakes::FakeConnection connection;
    fakes::FakeTransfer transfer;
    fakes::FakeStatusDisplay display;
    fakes::FakeFileSystem files;
    fakes::FakeClock clock;
    fakes::FakeLocale locale;
    fakes::FakeNotifier notifier;
    ChartDownloader charts{state, transfer, files, kServer};
    AlertNotices notices{notifier, true};
    fakes::FakeDiagnostics diagnostics;
    ShareUpdater updater{state, connection, transfer, display,     charts,
                         clock, locale,     kServer,  diagnostics, &notices};
    // ABC has a buy trigger of 100 and no sell trigger, XYZ a sell trigger of 200 and no buy
    // trigger.
    std::vector<ShareEntry> lstshares = ShareEntries({"ABC,100,,5,GB,0", "XYZ,,200,5,GB,0"});
    std::string priceBox;
};

TEST_F(AlertNoticesTest, OneNotificationPerCrossingIntoTheAlert) {
    struct Step {
        const char* name;
        Answer answer;
        std::string price;
        // Counts the notices since the start of the test, not those of one step.
        int sentAfter;
    } steps[] = {
        {"into the buy alert", Answer::Price, "99", 1},
        {"still in it", Answer::Price, "98", 1},
        {"failed transfer", Answer::NoAnswer, "", 1},
        {"not a quote page", Answer::NotAQuotePage, "", 1},
        {"a quote page without a price", Answer::NoPrice, "", 1},
        {"offline", Answer::Offline, "", 1},
        {"still in it after the failures", Answer::Price, "100", 1},
        {"out of it", Answer::Price, "100.01", 1},
        {"out of it again", Answer::Price, "150", 1},
        {"back into it", Answer::Price, "60", 2},
        {"still in it once more", Answer::Price, "60", 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Update(0, step.answer, step.price);
        EXPECT_EQ(static_cast<int>(notifier.sent.size()), step.sentAfter);
    }
    for (const SentNotice& notice : notifier.sent) {
        EXPECT_EQ(notice.index, 0);
        EXPECT_EQ(notice.title, "Buy alert: ABC");
    }
}

TEST_F(AlertNoticesTest, TheNotificationTellsPriceTriggerAndTime) {
    // The trigger appears in the notice as it stands in the entry, blanks included, hence the two
    // spaces before 20.
    lstshares = ShareEntries({"ABC,5,,5,GB,0", "XYZ,, 20 ,5,GB,0"});
    locale.timeSeparator = ".";
    clock.now = {9, 3, 0};
    Update(0, Answer::Price, "1,234.00");  // reads as 1 in the alerts: at or below 5
    Update(1, Answer::Price, "21.5");

    EXPECT_EQ(notifier.sent,
              (std::vector<SentNotice>{
                  {0, "Buy alert: ABC", "Price 1,234.00, buy trigger 5, updated 09.03"},
                  {1, "Sell alert: XYZ", "Price 21.5, sell trigger  20 , updated 09.03"},
              }));
    // The icons show the alert pictures and the usual tips.
    EXPECT_EQ(display.shown.back(),
              (fakes::ShownStatus{1, "sell.ico", "21.5 - (XYZ) - Updated 09.03"}));
}

TEST_F(AlertNoticesTest, ABuyAlertTurningIntoASellAlertIsANewCrossing) {
    // With the sell trigger below the buy trigger the ranges overlap: 98 is only at or below 100,
    // while 100 and 99.5 are also at or above 99.
    lstshares = ShareEntries({"ABC,100,99,5,GB,0"});
    Update(0, Answer::Price, "98");    // buy only
    Update(0, Answer::Price, "100");   // both fire: the sell alert shows
    Update(0, Answer::Price, "99.5");  // both still: no change
    EXPECT_EQ(notifier.sent.size(), 2u);
    // Stops here on a shortfall, since the expectation above lets the test go on to the indexing.
    ASSERT_GE(notifier.sent.size(), 2u);
    EXPECT_EQ(notifier.sent[0].title, "Buy alert: ABC");
    EXPECT_EQ(notifier.sent[1].title, "Sell alert: ABC");
}

TEST_F(AlertNoticesTest, EachShareCrossesOnItsOwn) {
    Update(0, Answer::Price, "50");
    Update(1, Answer::Price, "250");
    // Still at or below 100, so nothing is sent, although share 1 has sent its own notice in
    // between.
    Update(0, Answer::Price, "50");
    Update(1, Answer::Price, "150");
    Update(1, Answer::Price, "250");
    std::vector<int> indexes;
    for (const SentNotice& notice : notifier.sent) indexes.push_back(notice.index);
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 1}));
}

TEST_F(AlertNoticesTest, AReloadedListStartsWithNoAlertHeld) {
    Update(0, Answer::Price, "50");
    updater.ListReloaded();
    Update(0, Answer::Price, "50");
    EXPECT_EQ(notifier.sent.size(), 2u);
}

// The settings editor may save and reload the list while an update waits for its transfers.
TEST_F(AlertNoticesTest, AnUpdateOfAListReloadedMeanwhileIsNotTold) {
    // Reloads in the middle of the update, while the quote page is asked for; requests for other
    // addresses through the same transfer are left alone.
    transfer.onRequest = [&](const std::string& url) {
        if (url.find("quotes.asp") != std::string::npos) updater.ListReloaded();
    };
    Update(0, Answer::Price, "50");
    EXPECT_TRUE(notifier.sent.empty());
    // Nothing was held for the new list either: its first alert is told.
    transfer.onRequest = nullptr;
    Update(0, Answer::Price, "50");
    EXPECT_EQ(notifier.sent.size(), 1u);
}

TEST_F(AlertNoticesTest, SwitchedOffNothingIsSentAndTheIconsAreTheSame) {
    AlertNotices silent{notifier, false};
    ShareUpdater quiet{state, connection, transfer, display,     charts,
                       clock, locale,     kServer,  diagnostics, &silent};
    // Scripted by hand, because Update would run the fixture's updater with its notices switched
    // on.
    transfer.responses[QuoteUrlOf("ABC")] = QuotePageWith("50");
    quiet.UpdateShare(0, lstshares, priceBox);
    EXPECT_TRUE(notifier.sent.empty());
    EXPECT_EQ(display.shown.back(),
              (fakes::ShownStatus{0, "buy.ico", "50 - (ABC) - Updated 14:05"}));
}

}  // namespace
}  // namespace quotelark
