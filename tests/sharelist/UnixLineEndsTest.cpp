// SPDX-License-Identifier: GPL-3.0-or-later
// A share list saved by a Unix text editor (LF line ends), through the whole load: every share
// gets its icon and its update, and the modem-only write-back keeps every share, with CR LF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerFakes.h"
#include "FakeDiagnostics.h"
#include "FakeStatusDisplay.h"
#include "Fakes.h"
#include "app/MainController.h"
#include "quotes/ShareUpdater.h"

namespace quotelark {
namespace {

// Used both to place the share list in the fake file system and to read back what was written.
constexpr const char* kDataFile = "/data/quotelark.dat";
// Handed to the updater and the chart downloader, and also the start of the addresses answered
// below, so requests and answers agree.
const std::string kServer = "http://quotes.test";

// Builds the smallest page the test needs: a share heading, then a "Last" row with the price in
// bold in the cell after it.
std::string QuotePageWith(const std::string& price) {
    return "<TR><TD COLSPAN=5 HEIGHT=18 NOWRAP>Share</TD></TR>\r\n<TR><TD NOWRAP>Last"
           "</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT><B>" +
           price + "</B></FONT></TD>";
}

// Real list, icons, scheduler, updater and controller run together here; only the outside world is
// faked.
TEST(UnixLineEndsTest, ModemOnlyWriteBackKeepsEveryShareOfAnLfFile) {
    fakes::FakeFileSystem files;
    fakes::FakeDialogs dialogs;
    fakes::FakeTray tray;
    fakes::FakeConnection connection;
    fakes::FakeProcess process;
    fakes::FakeTicker timer1;
    fakes::FakeSettingsEditor editor;
    fakes::FakeSplash splash;
    fakes::FakeChartWindow chart;
    fakes::FakeTransfer transfer;
    fakes::FakeStatusDisplay display;
    fakes::FakeClock clock;
    fakes::FakeLocale locale;
    // One state is shared by the scheduler, the chart downloader, the updater and the controller.
    // It is declared before them because they are built from it.
    SharedState state;
    ShareListFile shareList{files, dialogs, kDataFile};
    TrayIcons icons{tray, "/opt/quotelark/", clock};
    RefreshScheduler scheduler{state};
    ChartDownloader charts{state, transfer, files, kServer};
    fakes::FakeDiagnostics diagnostics;
    ShareUpdater updater{state, connection, transfer, display,    charts,
                         clock, locale,     kServer,  diagnostics};
    MainController controller{{state, shareList, tray, icons, updater, scheduler, connection,
                               dialogs, process, timer1, editor, splash, chart}};

    // Bare LF ends throughout, and a last price of 0 in each line, so any other price in the
    // results must come from an update.
    files.files[kDataFile] = "LARK,,,1,GB,0\nWREN,2000,,2,US,0\nKITE,,,1,GB,0\n";
    // Has to be set before Show, which does the load, the updates and the write-back in one call.
    connection.flags = kConnectionModem;
    const std::string quotes = kServer + "/investor/quotes/quotes.asp?Symbol=";
    // The symbol is country, colon and code, with the colon escaped as %3A: GB and LARK give
    // "GB%3ALARK".
    transfer.responses[quotes + "GB%3ALARK"] = QuotePageWith("512.50");
    transfer.responses[quotes + "US%3AWREN"] = QuotePageWith("1990.00");
    transfer.responses[quotes + "GB%3AKITE"] = QuotePageWith("88.25");

    controller.Show();

    int added = 0;
    for (const auto& call : tray.calls) added += call.op == fakes::FakeTray::Op::Add;
    // Had the LF file been taken as one long line, there would be a single icon.
    EXPECT_EQ(added, 3) << "one icon per share";
    // Only the sixth field changes. WREN keeps its trigger of 2000, and its refresh of 2 does not
    // hold up the first update.
    EXPECT_EQ(EntryTexts(controller.Shares()),
              (std::vector<std::string>{"LARK,,,1,GB,512.50", "WREN,2000,,2,US,1990.00",
                                        "KITE,,,1,GB,88.25"}));
    // The file matches the list in memory, with each LF now written as CR LF.
    EXPECT_EQ(files.files[kDataFile],
              "LARK,,,1,GB,512.50\r\nWREN,2000,,2,US,1990.00\r\nKITE,,,1,GB,88.25\r\n");
    EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace quotelark
