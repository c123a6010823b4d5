// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/ChartDownload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fakes.h"

namespace quotelark {
namespace {

// Drives DownloadChart over a fake transfer and an in-memory file system, then checks the address
// asked for, the bytes written, and the title and folder left in SharedState. A response is keyed
// by its full address and registered before the call; with none registered the transfer counts as
// failed. The fixture is built anew for each test, so nothing carries over between them. The
// share's fifth field goes before %3A in the address and its first field after it: ABC,,,5,GB,1
// gives Symbol=GB%3AABC.
const std::string kServer = "http://charts.test";
const std::string kBase = kServer + "/scripts/chrtsrv.dll?Symbol=GB%3AABC";

class ChartDownloadTest : public ::testing::Test {
  protected:
    // at() throws when no file was written under the path, so a missing file fails the test
    // instead of reading as an empty one.
    std::string Bytes(const std::string& path) { return files.files.at(path); }

    SharedState state;
    fakes::FakeTransfer transfer;
    fakes::FakeFileSystem files;
    ChartDownloader downloader{state, transfer, files, kServer};
    ShareEntry share{"ABC,,,5,GB,1"};
};

TEST_F(ChartDownloadTest, EachPeriodHasItsTitleAndQuery) {
    struct Case {
        std::int16_t period;
        std::string title;
        std::string suffix;
    } cases[] = {
        {1, "Month Price Graph",
         "&C1=0&C2=0&C5=1&C6=2002&C7=1&C8=2002&C9=0&CE=0&D0=1&D3=0&D4=1&D9=1&E1=0"},
        {2, "Quarterly Price Graph",
         "&C1=1&C2=&C3=3&C4=2&C5=1&C6=2002&C7=1&C8=2002&C9=0&CE=0&D0=1&D3=0&D4=1&D9=1&E1=0"},
        {3, "Year Price Graph", "&C1=1&D4=1&E1=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        // The explicit length carries the string past its zero byte, so the test also covers
        // binary data; 16 ends at the last letter of period, which makes the body for period 1 end
        // in period1.
        const std::string gif =
            std::string("GIF89a\0\x01\xff period ", 16) + std::to_string(c.period);
        transfer.responses[kBase + c.suffix] = gif;
        transfer.requests.clear();

        downloader.DownloadChart(c.period, 0, share);

        EXPECT_EQ(transfer.requests, std::vector<std::string>{kBase + c.suffix});
        EXPECT_EQ(state.ChartTitle, c.title);
        EXPECT_EQ(state.TempFolder.AsText(), files.tempFolder);
        EXPECT_EQ(Bytes(files.tempFolder + "chrtgif0.gif"), gif);
        EXPECT_STREQ(ChartPeriodTitle(c.period), c.title.c_str());
        EXPECT_STREQ(ChartPeriodSuffix(c.period), c.suffix.c_str());
    }
}

TEST_F(ChartDownloadTest, TheFileIsNamedByTheShareIndex) {
    EXPECT_EQ(ChartFilePath("/t/", 0), "/t/chrtgif0.gif");
    EXPECT_EQ(ChartFilePath("/t/", 12), "/t/chrtgif12.gif");
    EXPECT_EQ(ChartFilePath("", 32767), "chrtgif32767.gif");
}

TEST_F(ChartDownloadTest, CodesGoIntoTheAddressAsTheyStand) {
    // Field one begins with a blank and field five ends with one. Neither blank is trimmed or
    // escaped, so both stand next to the %3A in the address.
    share = ShareEntry(" A C,,,,G B ");
    downloader.DownloadChart(3, 1, share);
    EXPECT_EQ(transfer.requests,
              std::vector<std::string>{kServer +
                                       "/scripts/chrtsrv.dll?Symbol=G B %3A A C&C1=1&D4=1&E1=1"});
}

// The codes come from the entry handed in, never from what another routine left in ShareFields.
TEST_F(ChartDownloadTest, TheEntryHandedInNamesTheShare) {
    state.ShareFields = {"XYZ", "", "", "5", "US", "1"};
    downloader.DownloadChart(3, 0, share);
    EXPECT_EQ(transfer.requests, std::vector<std::string>{kBase + "&C1=1&D4=1&E1=1"});
    EXPECT_EQ(state.ShareFields, (std::vector<std::string>{"XYZ", "", "", "5", "US", "1"}));
}

// With no response registered the file is still written, but empty, so the previous chart cannot
// pass for the new one; the title is set all the same.
TEST_F(ChartDownloadTest, AFailedTransferLeavesAnEmptyFile) {
    const std::string path = files.tempFolder + "chrtgif4.gif";
    files.files[path] = "the previous chart";
    downloader.DownloadChart(1, 4, share);
    EXPECT_EQ(Bytes(path), "");
    EXPECT_EQ(state.ChartTitle, "Month Price Graph");
}

TEST_F(ChartDownloadTest, NothingHappensWithoutACountryCodeOrAPeriod) {
    struct Case {
        const char* name;
        const char* entry;
        std::int16_t period;
    } cases[] = {
        {"EmptyLine", "", 3},
        {"FourFields", "ABC,,,5", 3},
        {"PeriodZero", "ABC,,,5,GB", 0},
        {"PeriodFour", "ABC,,,5,GB", 4},
        {"NegativePeriod", "ABC,,,5,GB", -1},
    };
    const std::string path = files.tempFolder + "chrtgif0.gif";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        share = ShareEntry(c.entry);
        // Title, folder and file get values that a download would overwrite, so the checks below
        // prove that the call left them alone.
        state.ChartTitle = "Year Price Graph";
        state.TempFolder = Untyped::Text("/old/");
        files.files[path] = "kept";

        downloader.DownloadChart(c.period, 0, share);

        EXPECT_TRUE(transfer.requests.empty());
        EXPECT_EQ(state.ChartTitle, "Year Price Graph");
        EXPECT_EQ(state.TempFolder.AsText(), "/old/");
        EXPECT_EQ(Bytes(path), "kept");
    }
}

TEST_F(ChartDownloadTest, TwoSharesEachKeepTheirFile) {
    transfer.responses[kBase + "&C1=1&D4=1&E1=1"] = "first";
    downloader.DownloadChart(3, 0, share);
    share = ShareEntry("XYZ,,,5,US");
    // The folder is read anew at each download, so the second file goes to /tmp/other/ while the
    // first stays where it was; title and folder in the state follow the last call.
    files.tempFolder = "/tmp/other/";
    transfer.responses[kServer + "/scripts/chrtsrv.dll?Symbol=US%3AXYZ" + ChartPeriodSuffix(1)] =
        "second";
    downloader.DownloadChart(1, 1, share);

    EXPECT_EQ(Bytes("/tmp/quotelark-test/chrtgif0.gif"), "first");
    EXPECT_EQ(Bytes("/tmp/other/chrtgif1.gif"), "second");
    EXPECT_EQ(state.ChartTitle, "Month Price Graph");
    EXPECT_EQ(state.TempFolder.AsText(), "/tmp/other/");
}

TEST_F(ChartDownloadTest, NoTempFolderGivesTheBareFileName) {
    files.tempFolder = "";
    transfer.responses[kBase + "&C1=1&D4=1&E1=1"] = "chart";
    downloader.DownloadChart(3, 2, share);
    EXPECT_EQ(Bytes("chrtgif2.gif"), "chart");
    EXPECT_EQ(state.TempFolder.AsText(), "");
}

// A path that refuses the write ends with no file there, not with the old chart, and the title
// still changes.
TEST_F(ChartDownloadTest, AFileThatCannotBeWrittenIsSkipped) {
    const std::string path = files.tempFolder + "chrtgif0.gif";
    files.files[path] = "old";
    files.unwritable.insert(path);
    downloader.DownloadChart(3, 0, share);
    EXPECT_EQ(files.files.count(path), 0u);
    EXPECT_EQ(state.ChartTitle, "Year Price Graph");
}

}  // namespace
}  // namespace quotelark
