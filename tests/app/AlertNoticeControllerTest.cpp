// SPDX-License-Identifier: GPL-3.0-or-later
// Alert notifications through the main controller and the real share update: the memory of
// which share is in an alert lasts as long as the list it was loaded from.
#include <gtest/gtest.h>

#include <string>

#include "ControllerFakes.h"
#include "FakeDiagnostics.h"
#include "FakeNotifier.h"
#include "FakeStatusDisplay.h"
#include "Fakes.h"
#include "app/MainController.h"
#include "quotes/ShareUpdater.h"

namespace quotelark {
namespace {

constexpr const char* kDataFile = "/data/quotelark.dat";
const std::string kServer = "http://quotes.test";

class AlertNoticeController : public ::testing::Test {
  protected:
    AlertNoticeController() {
        files.files[kDataFile] = "ABC,100,,1,GB,0\r\n";
        transfer.responses[kServer + "/investor/quotes/quotes.asp?Symbol=GB%3AABC"] =
            "<TD COLSPAN=5 HEIGHT=18 NOWRAP>x<TD NOWRAP>Last</TD>\r\n<TD ALIGN=RIGHT NOWRAP>"
            "<FONT><B>50</B></FONT></TD>";
    }

    int QuoteRequests() const {
        int n = 0;
        for (const std::string& url : transfer.requests)
            n += url.find("quotes.asp") != std::string::npos;
        return n;
    }

    fakes::FakeFileSystem files;
    fakes::FakeDialogs dialogs;
    fakes::FakeTray tray;
    fakes::FakeConnection connection;
    fakes::FakeProcess process;
    fakes::FakeTicker timer1;
    fakes::FakeTransfer transfer;
    fakes::FakeClock clock;
    fakes::FakeLocale locale;
    fakes::FakeNotifier notifier;
    fakes::FakeSettingsEditor editor;
    fakes::FakeSplash splash;
    fakes::FakeChartWindow chart;
    SharedState state;
    ShareListFile shareList{files, dialogs, kDataFile};
    TrayIcons icons{tray, "/opt/quotelark/", clock};
    ChartDownloader charts{state, transfer, files, kServer};
    AlertNotices notices{notifier, true};
    fakes::FakeDiagnostics diagnostics;
    ShareUpdater updater{state, connection, transfer, icons,       charts,
                         clock, locale,     kServer,  diagnostics, &notices};
    RefreshScheduler scheduler{state};
    MainController controller{{state, shareList, tray, icons, updater, scheduler, connection,
                               dialogs, process, timer1, editor, splash, chart}};
};

TEST_F(AlertNoticeController, RefreshesInTheSameAlertStayQuietAndAReloadNotifiesAgain) {
    controller.Show();
    ASSERT_EQ(notifier.sent.size(), 1u);
    EXPECT_EQ(notifier.sent[0].title, "Buy alert: ABC");

    controller.RunCommand(MenuCommand::Refresh, 0);
    timer1.Fire();  // refresh minutes 1: due at every tick
    EXPECT_EQ(QuoteRequests(), 3);
    EXPECT_EQ(notifier.sent.size(), 1u);

    // The settings editor saved the list: a new list, nothing held.
    controller.Restart();
    EXPECT_EQ(notifier.sent.size(), 2u);
    // The tip and picture of the icon are those of any buy alert.
    ASSERT_TRUE(tray.LastCall(0).has_value());
    EXPECT_EQ(tray.PictureName(tray.LastCall(0)->picture), "buy.ico");
    EXPECT_EQ(tray.LastCall(0)->tip, "50 - (ABC) - Updated 14:05");
}

}  // namespace
}  // namespace quotelark
