// SPDX-License-Identifier: GPL-3.0-or-later
#include "quotes/ShareUpdater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeDiagnostics.h"
#include "FakeStatusDisplay.h"
#include "Fakes.h"

namespace quotelark {
namespace {

using fakes::ShownStatus;

// Drives ShareUpdater::UpdateShare through fakes and checks what one update leaves behind. An
// update asks for the connection, fetches the quote page, reads the price, fetches the chart, then
// rewrites the list entry and the price box, telling the display at each stage. The fixture joins
// the updater and the chart downloader to the same SharedState and the same fake transfer. Tests
// put answers into the transfer first, run the update, then compare the statuses shown, the
// requests sent and the stored data.
const std::string kQuoteServer = "http://quotes.test";
const std::string kChartServer = "http://charts.test";
// Belongs to ChartPeriod 3, which the fixture sets; with another period the chart URLs built here
// need not match those requested.
const std::string kYearSuffix = "&C1=1&D4=1&E1=1";

// Builds a page up to the exact spot where the price starts. The caller supplies the price
// together with its closing tag, which lets a test leave the end out or spell it differently. The
// "COLSPAN=5 HEIGHT=18 NOWRAP" part is what makes the updater take the answer for a quote page.
std::string QuotePageWith(const std::string& priceAndRest) {
    return "<TR><TD COLSPAN=5 HEIGHT=18 NOWRAP>Share</TD></TR>\r\n<TR><TD NOWRAP>Last"
           "</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT><B>" +
           priceAndRest;
}

// The colon between country and code is written as %3A, so GB and ABC give "Symbol=GB%3AABC". The
// fake's answers are keyed by the whole URL, so this must match the updater's spelling exactly.
std::string QuoteUrlOf(const std::string& country, const std::string& code) {
    return kQuoteServer + "/investor/quotes/quotes.asp?Symbol=" + country + "%3A" + code;
}

std::string ChartUrlOf(const std::string& country, const std::string& code) {
    return kChartServer + "/scripts/chrtsrv.dll?Symbol=" + country + "%3A" + code + kYearSuffix;
}

class ShareUpdaterTest : public ::testing::Test {
  protected:
    // Runs after the updater and the chart downloader are built, so the period has to be read from
    // the shared state at download time, not at construction.
    ShareUpdaterTest() { state.ChartPeriod = 3; }

    // Answers both requests of a complete update. The country is fixed to GB, so an entry updated
    // with these answers needs GB as its fifth field.
    void Serve(const std::string& price, const std::string& code = "ABC") {
        transfer.responses[QuoteUrlOf("GB", code)] = QuotePageWith(price + "</B></FONT></TD>");
        transfer.responses[ChartUrlOf("GB", code)] = "GIF89a chart of " + code;
    }
    // The name comes from the share's position in the list, not from its code: index 0 gives
    // chrtgif0.gif.
    std::string ChartFile(int index) {
        return files.tempFolder + "chrtgif" + std::to_string(index) + ".gif";
    }

    // Members are initialised in the order they are declared, so the state and the fakes must
    // stand above charts and updater, which take them in their initialisers. Tests change the
    // fakes later and expect the updater to see it.
    SharedState state;
    fakes::FakeConnection connection;
    fakes::FakeTransfer transfer;
    fakes::FakeStatusDisplay display;
    fakes::FakeFileSystem files;
    fakes::FakeClock clock;
    fakes::FakeLocale locale;
    ChartDownloader charts{state, transfer, files, kChartServer};
    fakes::FakeDiagnostics diagnostics;
    ShareUpdater updater{state, connection, transfer,     display,    charts,
                         clock, locale,     kQuoteServer, diagnostics};
    // The fields are share code, buy trigger, sell trigger, refresh minutes, country and last
    // price. A last price of 0 means no earlier price, so the first update shows no movement
    // arrow.
    std::vector<ShareEntry> lstshares = ShareEntries({"ABC,,,5,GB,0"});
    std::string priceBox;
};

TEST_F(ShareUpdaterTest, CompleteUpdateShowsEachStepAndStoresThePrice) {
    Serve("512.50");
    updater.UpdateShare(0, lstshares, priceBox);

    // The comparison covers the whole sequence, so a missing, extra or reordered status fails. The
    // price is shown last, after the chart step.
    EXPECT_EQ(display.shown, (std::vector<ShownStatus>{
                                 {0, "mipac.ico", "Downloading Share Data"},
                                 {0, "mipac.ico", "Getting Share Price Graph"},
                                 {0, "key06.ico", "512.50 - (ABC) - Updated 14:05"},
                             }));
    EXPECT_EQ(transfer.requests,
              (std::vector<std::string>{QuoteUrlOf("GB", "ABC"), ChartUrlOf("GB", "ABC")}));
    EXPECT_EQ(lstshares[0].Text(), "ABC,,,5,GB,512.50");
    EXPECT_EQ(priceBox, "512.50");
    EXPECT_EQ(files.files[ChartFile(0)], "GIF89a chart of ABC");
    // The shared fields hold the split entry with the new price already in the sixth place, not
    // the 0 it was loaded with.
    EXPECT_EQ(state.ShareFields, (std::vector<std::string>{"ABC", "", "", "5", "GB", "512.50"}));
    EXPECT_EQ(state.ChartTitle, "Year Price Graph");
}

// The day's move is read beside the price, handed to the display just before the price tip, and
// changes nothing else: tip, entry and pictures are those of a page without it.
TEST_F(ShareUpdaterTest, TheDaysMoveGoesBesideThePriceTipAndChangesNothingElse) {
    // Written out by hand because Serve ends the page right after the price, leaving no place for
    // the Change row.
    transfer.responses[QuoteUrlOf("GB", "ABC")] =
        QuotePageWith("1087.46</B></FONT></TD></TR>\r\n") +
        "<TR><TD NOWRAP>Change</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT>-4.52</FONT></TD></TR>";
    transfer.responses[ChartUrlOf("GB", "ABC")] = "GIF89a";
    updater.UpdateShare(0, lstshares, priceBox);
    // Only the price's status has it.
    ASSERT_EQ(display.statuses.size(), 3u);
    EXPECT_FALSE(display.statuses[0].dayMove.has_value());
    EXPECT_FALSE(display.statuses[1].dayMove.has_value());
    const ShareStatus& priced = display.statuses[2];
    EXPECT_EQ(priced.kind, StatusKind::Price);
    ASSERT_TRUE(priced.dayMove.has_value());
    EXPECT_EQ(priced.dayMove->change, "-4.52");
    // The percentage is taken from the price before the move: 1087.46 + 4.52 = 1091.98, and 4.52 /
    // 1091.98 is 0.414%, shown as 0.41. Dividing by the new price would give 0.416%, shown as
    // 0.42.
    EXPECT_EQ(priced.dayMove->percent, "-0.41%");
    EXPECT_EQ(display.shown.back().tip, "1087.46 - (ABC) - Updated 14:05");
    EXPECT_EQ(lstshares[0].Text(), "ABC,,,5,GB,1087.46");

    // Without the row: nothing known, the same tip as ever; a failed update tells nothing.
    Serve("1090.00");
    updater.UpdateShare(0, lstshares, priceBox);
    EXPECT_FALSE(display.statuses.back().dayMove.has_value());
    EXPECT_EQ(display.shown.back().tip, "1090.00 - (ABC) - Updated 14:05");
    // With no answers left the quote request brings nothing back, so the update ends as NotFound.
    transfer.responses.clear();
    updater.UpdateShare(0, lstshares, priceBox);
    EXPECT_EQ(display.statuses.back().kind, StatusKind::NotFound);
    EXPECT_FALSE(display.statuses.back().dayMove.has_value());
}

// The price's status carries what the tip is made of and the alert its pictures show; no origin
// when the answer names none.
TEST_F(ShareUpdaterTest, ThePriceStatusCarriesWhatItShows) {
    Serve("250");
    // Chosen so that both alerts fire: 250 is not above the buy trigger 300 and not below the sell
    // trigger 200. It is also above the stored 100, which adds the up arrow.
    lstshares = ShareEntries({"ABC,300,200,5,GB,100"});
    locale.timeSeparator = ".";
    clock.now = {9, 3, 0};
    updater.UpdateShare(0, lstshares, priceBox);
    const ShareStatus& status = display.statuses.back();
    EXPECT_EQ(status.kind, StatusKind::Price);
    EXPECT_EQ(status.price, "250");
    EXPECT_EQ(status.shareCode, "ABC");
    EXPECT_EQ(status.updatedAt.hour, 9);
    EXPECT_EQ(status.updatedAt.minute, 3);
    EXPECT_EQ(status.timeSeparator, ".");
    // Pictures are listed in the order they are loaded, each replacing the one before, so the last
    // one, sell.ico, stays visible and decides the alert.
    EXPECT_EQ(status.pictures, (std::vector<std::string>{"arw05up.ico", "buy.ico", "sell.ico"}));
    EXPECT_EQ(status.alert, Alert::Sell);
    EXPECT_EQ(status.origin, QuoteOrigin{});
    EXPECT_EQ(StatusTip(status), "250 - (ABC) - Updated 09.03");
}

// The gateway names the source of the page and when it was asked; the price's status carries
// them, and only the price's.
TEST_F(ShareUpdaterTest, TheOriginTheAnswerNamesGoesWithThePrice) {
    Serve("512.50");
    // One field name is in lower case and the other in mixed case; both must be found, since HTTP
    // header names do not depend on case.
    transfer.headers[QuoteUrlOf("GB", "ABC")] = ResponseHeaders(
        {{"x-quotelark-source", "Twelve Data"}, {"X-Quotelark-Asked", "1798812120"}});
    updater.UpdateShare(0, lstshares, priceBox);
    ASSERT_EQ(display.statuses.size(), 3u);
    // The chart status comes after the quote page and its headers have arrived, yet it must still
    // carry no origin.
    EXPECT_EQ(display.statuses[1].origin, QuoteOrigin{});
    EXPECT_EQ(display.statuses[2].origin, (QuoteOrigin{"Twelve Data", 1798812120}));
    EXPECT_EQ(display.shown.back().tip, "512.50 - (ABC) - Updated 14:05");

    // A time that is none: the source alone. A page without the fields: nothing.
    transfer.headers[QuoteUrlOf("GB", "ABC")] =
        ResponseHeaders({{"X-Quotelark-Source", "Simulated"}, {"X-Quotelark-Asked", "soon"}});
    updater.UpdateShare(0, lstshares, priceBox);
    EXPECT_EQ(display.statuses.back().origin, (QuoteOrigin{"Simulated", std::nullopt}));
    transfer.headers.clear();
    updater.UpdateShare(0, lstshares, priceBox);
    EXPECT_EQ(display.statuses.back().origin, QuoteOrigin{});
}

TEST_F(ShareUpdaterTest, TheLocaleTimeSeparatorJoinsHoursAndMinutes) {
    Serve("7");
    locale.timeSeparator = ".";
    // Hour and minute are each padded to two digits, so 9 and 3 joined by "." read 09.03.
    clock.now = {9, 3, 0};
    updater.UpdateShare(0, lstshares, priceBox);
    EXPECT_EQ(display.shown.back().tip, "7 - (ABC) - Updated 09.03");
}

// Either of the bits 0x01 and 0x02 is enough to count as online; 0x04 or 0x40 alone is not.
TEST_F(ShareUpdaterTest, ConnectionFlags) {
    struct Case {
        std::uint32_t flags;
        bool online;
    } cases[] = {{0x00, false}, {0x04, false}, {0x40, false},
                 {0x01, true},  {0x02, true},  {0x03, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        connection.flags = c.flags;
        connection.queries = 0;
        // Assigning a fresh value empties the display but keeps the same object, the one the
        // updater was built with.
        display = {};
        display.picture = "buy.ico";  // left by another share's update
        transfer.requests.clear();
        // Marker values: an offline update has to return before it splits the entry into the
        // shared fields.
        state.ShareFields = {"left", "alone"};
        Serve("1");
        // Built anew for each case, because an online update rewrites the entry with the price 1.
        std::vector<ShareEntry> shares = ShareEntries({"ABC,,,5,GB,0"});

        updater.UpdateShare(0, shares, priceBox);

        EXPECT_EQ(connection.queries, 2);  // both are always asked
        if (c.online) {
            EXPECT_EQ(display.shown.size(), 3u);
            continue;
        }
        // Offline changes the tip alone and loads no icon, so the picture left there before
        // remains.
        EXPECT_EQ(display.shown,
                  (std::vector<ShownStatus>{{0, "buy.ico", "Waiting for Connection!"}}));
        EXPECT_TRUE(display.loads.empty());
        EXPECT_TRUE(transfer.requests.empty());
        EXPECT_EQ(shares[0].Text(), "ABC,,,5,GB,0");
        EXPECT_EQ(state.ShareFields, (std::vector<std::string>{"left", "alone"}));
    }
}

TEST_F(ShareUpdaterTest, UpdatesThatEndEarlyLeaveEntryPriceAndChartAlone) {
    // This tip covers three failures: an entry too short to give a URL, a transfer that brings
    // nothing, and an answer that is not a quote page. The other tip is for a recognised page
    // whose price cannot be read.
    const std::string notFound = "Last Update:  Error ... Not Found";
    const std::string noValue = "Last Update:  Cannot find share value";
    struct Case {
        const char* name;
        std::string entry;
        std::string page;  // served for GB:ABC; none when empty
        std::string tip;
        // Zero for FourFields, whose entry stops before the country, so no URL can be built. The
        // others send the quote request alone: a chart is not fetched once the price has failed.
        int requests;
    } cases[] = {
        {"FourFields", "ABC,1,2,5", "", notFound, 0},
        {"FailedTransfer", "ABC,,,5,GB,1", "", notFound, 1},
        {"NotAQuotePage", "ABC,,,5,GB,1", "<HTML>No such share</HTML>", notFound, 1},
        {"LowerCasePriceMarker", "ABC,,,5,GB,1",
         "COLSPAN=5 HEIGHT=18 NOWRAP><td nowrap>last" + std::string(39, ' ') + "5</B>", noValue, 1},
        {"NoPriceEnd", "ABC,,,5,GB,1", QuotePageWith("5</b>"), noValue, 1},
        {"PageEndsAfterTheMarker", "ABC,,,5,GB,1",
         "COLSPAN=5 HEIGHT=18 NOWRAP><TD NOWRAP>Last</TD></TR>", noValue, 1},
    };
    // In LowerCasePriceMarker the 39 blanks match the length of the text between "Last" and the
    // price on a proper page. The 5 therefore stands where a price is expected, and the letter
    // case of the marker alone makes the reading fail. NoPriceEnd does the same for the closing
    // </B>.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display = {};
        transfer.requests.clear();
        transfer.responses.clear();
        if (!c.page.empty()) transfer.responses[QuoteUrlOf("GB", "ABC")] = c.page;
        files.files[ChartFile(0)] = "old chart";
        priceBox = "another share's price";
        std::vector<ShareEntry> shares = ShareEntries({c.entry});

        updater.UpdateShare(0, shares, priceBox);

        // Even the entry without a country shows the download status first, so the progress step
        // comes before the entry is examined.
        EXPECT_EQ(display.shown,
                  (std::vector<ShownStatus>{{0, "mipac.ico", "Downloading Share Data"},
                                            {0, "error.ico", c.tip}}));
        EXPECT_EQ(static_cast<int>(transfer.requests.size()), c.requests);
        EXPECT_EQ(shares[0].Text(), c.entry);
        EXPECT_EQ(priceBox, "another share's price");
        EXPECT_EQ(files.files[ChartFile(0)], "old chart");
    }
}

// Movement goes by comparing the stored and the new price as text: "10.00" sorts before "9.50" and
// gives the down arrow, while "12.50" sorts after "12.5" and gives the up arrow. A stored 0 or a
// non-number gives no arrow. Buy fires at or below its trigger, sell at or above, and sell wins
// when both fire: 150 with triggers 300 and 100 shows sell.ico.
TEST_F(ShareUpdaterTest, MovementAlertsAndTheRewrittenEntry) {
    struct Case {
        const char* name;
        std::string entry;
        std::string price;
        // Always six fields: a five-field entry gains the price and a seventh field is dropped.
        // Commas and line breaks are taken out of the price, since they separate fields and
        // entries; "1,234.00" is stored as 1234.00.
        std::string rewritten;
        std::string picture;
    } cases[] = {
        {"NewShare", "ABC,,,5,GB,0", "512.50", "ABC,,,5,GB,512.50", "key06.ico"},
        {"FiveFields", "ABC,,,5,GB", "512.50", "ABC,,,5,GB,512.50", "key06.ico"},
        {"SevenFields", "ABC,,,5,GB,1,extra", "512.50", "ABC,,,5,GB,512.50", "arw05up.ico"},
        {"StoredNotANumber", "ABC,,,5,GB,abc", "3", "ABC,,,5,GB,3", "key06.ico"},
        {"NineFiftyToTen", "ABC,,,5,GB,9.50", "10.00", "ABC,,,5,GB,10.00", "arw05dn.ico"},
        {"HundredToNinetyNine", "ABC,,,5,GB,100", "99", "ABC,,,5,GB,99", "arw05up.ico"},
        {"SameNumberLongerText", "ABC,,,5,GB,12.5", "12.50", "ABC,,,5,GB,12.50", "arw05up.ico"},
        {"Unchanged", "ABC,,,5,GB,12.50", "12.50", "ABC,,,5,GB,12.50", "key06.ico"},
        {"EmptyPrice", "ABC,,,5,GB,12.50", "", "ABC,,,5,GB,", "arw05dn.ico"},
        {"BuyAtTrigger", "ABC,100,,5,GB,100", "100", "ABC,100,,5,GB,100", "buy.ico"},
        {"BuyAboveTrigger", "ABC,100,,5,GB,100", "100.5", "ABC,100,,5,GB,100.5", "arw05up.ico"},
        {"SellAtTrigger", "ABC,,200,5,GB,100", "200", "ABC,,200,5,GB,200", "sell.ico"},
        {"BothFireSellShows", "ABC,300,100,5,GB,150", "150", "ABC,300,100,5,GB,150", "sell.ico"},
        {"BlankSellTrigger", "ABC,, ,5,GB,7", "7", "ABC,, ,5,GB,7", "sell.ico"},
        {"CommaInPrice", "ABC,5,,5,GB,0", "1,234.00", "ABC,5,,5,GB,1234.00", "buy.ico"},
        {"CommaInPriceUnchanged", "ABC,,,5,GB,1234.00", "1,234.00", "ABC,,,5,GB,1234.00",
         "key06.ico"},
        {"LineBreaksInPrice", "ABC,,,5,GB,0", "5\r\n6", "ABC,,,5,GB,56", "key06.ico"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display = {};
        Serve(c.price);
        // The share sits second, so a wrong index would show up in the untouched XYZ entry or in
        // the icon number.
        std::vector<ShareEntry> shares = ShareEntries({"XYZ,,,1,US,1", c.entry});

        updater.UpdateShare(1, shares, priceBox);

        EXPECT_EQ(shares[0].Text(), "XYZ,,,1,US,1");
        EXPECT_EQ(shares[1].Text(), c.rewritten);
        // The price box and the tip keep the price as the page gave it, comma included; the
        // cleaned form goes into the entry.
        EXPECT_EQ(priceBox, c.price);
        ASSERT_EQ(display.shown.size(), 3u);
        EXPECT_EQ(display.shown.back(),
                  (ShownStatus{1, c.picture, c.price + " - (ABC) - Updated 14:05"}));
    }
}

TEST_F(ShareUpdaterTest, AMissingIconKeepsThePictureBeforeIt) {
    Serve("512.50");
    display.missingIcons = {"key06.ico"};
    // The failed icon load must not stop the update: the picture of the progress step stays, while
    // the tip still moves on to the price.
    updater.UpdateShare(0, lstshares, priceBox);
    EXPECT_EQ(display.shown.back().picture, "mipac.ico");
    EXPECT_EQ(display.shown.back().tip, "512.50 - (ABC) - Updated 14:05");
}

// While the chart transfer waits, the user interface may run another share's update (it
// writes its own entry into ShareFields and the price box) or reload the list.
TEST_F(ShareUpdaterTest, AnUpdateRunWhileWaitingDoesNotMixTheShares) {
    Serve("512.50", "ABC");
    Serve("20", "XYZ");
    lstshares = ShareEntries({"ABC,,,5,GB,500", "XYZ,,,5,GB,10"});
    bool nested = false;
    // The hook is also called for requests made by the inner update. The URL check and the flag,
    // set before the call, let the inner update start once and keep it from starting another.
    transfer.onRequest = [&](const std::string& url) {
        if (url != ChartUrlOf("GB", "ABC") || nested) return;
        nested = true;
        updater.UpdateShare(1, lstshares, priceBox);
    };
    updater.UpdateShare(0, lstshares, priceBox);

    // The inner update finishes first and leaves XYZ's fields in the shared state. ABC's update
    // must go on with what it kept for itself, or it would write 20 or XYZ's code into entry 0.
    EXPECT_EQ(EntryTexts(lstshares),
              (std::vector<std::string>{"ABC,,,5,GB,512.50", "XYZ,,,5,GB,20"}));
    EXPECT_EQ(display.shown.back(),
              (ShownStatus{0, "arw05up.ico", "512.50 - (ABC) - Updated 14:05"}));
}

TEST_F(ShareUpdaterTest, AListReloadedWhileWaitingIsNotWrittenInto) {
    Serve("512.50");
    transfer.onRequest = [&](const std::string& url) {
        // Empties the list after the price is read but before it is stored, so index 0 no longer
        // exists. The updater has to check the list again after the wait instead of relying on an
        // earlier check.
        if (url == ChartUrlOf("GB", "ABC")) lstshares.clear();
    };
    updater.UpdateShare(0, lstshares, priceBox);
    EXPECT_TRUE(lstshares.empty());
    EXPECT_EQ(display.shown.back().tip, "512.50 - (ABC) - Updated 14:05");
}

// Why an icon shows what it shows can be read in the log: one debug line per update.
TEST_F(ShareUpdaterTest, EachOutcomeIsOneDebugLineOfTheUpdate) {
    // Failures that involve a request name the URL, so the expected lines are built with the same
    // helper that keys the answers.
    const std::string url = QuoteUrlOf("GB", "ABC");
    struct Case {
        const char* name;
        std::uint32_t connectionFlags;
        std::string entry;
        std::string page;  // served for GB:ABC; none when empty
        std::string line;
    } cases[] = {
        {"Offline", 0, "ABC,,,5,GB,1", "", "share 0 (ABC): not updated: no connection"},
        {"NoAddress", kConnectionLan, "ABC,1,2,5", "",
         "share 0 (ABC): failed: the entry gives no quote address"},
        {"NothingCame", kConnectionLan, "ABC,,,5,GB,1", "",
         "share 0 (ABC): failed: nothing came back from " + url},
        {"NotAQuotePage", kConnectionLan, "ABC,,,5,GB,1", "<HTML>No such share</HTML>",
         "share 0 (ABC): failed: the answer from " + url + " is not a quote page"},
        {"NoPrice", kConnectionLan, "ABC,,,5,GB,1", QuotePageWith("5</b>"),
         "share 0 (ABC): failed: no price on the quote page from " + url},
        {"Up", kConnectionLan, "ABC,,,5,GB,1", QuotePageWith("2.50</B>"),
         "share 0 (ABC): updated: price 2.50, up from 1"},
        {"BuyAlert", kConnectionLan, "ABC,3,,5,GB,2.50", QuotePageWith("2.50</B>"),
         "share 0 (ABC): updated: price 2.50, unchanged from 2.50, buy alert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection.flags = c.connectionFlags;
        transfer.responses.clear();
        // The chart has no answer in this test, so Up and BuyAlert also show that an update still
        // counts as updated when its chart does not arrive, with no extra log line.
        if (!c.page.empty()) transfer.responses[url] = c.page;
        diagnostics.lines.clear();
        std::vector<ShareEntry> shares = ShareEntries({c.entry});

        updater.UpdateShare(0, shares, priceBox);

        // Comparing the whole vector demands exactly one line, at Debug severity even for a failed
        // update.
        EXPECT_EQ(diagnostics.lines, (std::vector<fakes::FakeDiagnostics::Line>{
                                         {Subsystem::Update, Severity::Debug, c.line}}));
    }
}

}  // namespace
}  // namespace quotelark
