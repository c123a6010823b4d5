// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/ChartDownload.h"

#include <utility>
#include <vector>

namespace quotelark {

namespace {

// Fetches a share's chart image and stores it as a file in the temp folder. One table row supplies
// both the title and the query suffix of a period, so the two cannot drift apart. DownloadChart
// sets ChartTitle before the transfer and TempFolder after it. The file name depends on the share
// index alone, so another period's chart for the same share replaces the earlier one.
struct ChartPeriodRow {
    const char* title;
    const char* suffix;
};

// Row order is the period number less one: period 3 reads row 2, the year.
constexpr ChartPeriodRow kChartPeriods[] = {
    {"Month Price Graph",
     "&C1=0&C2=0&C5=1&C6=2002&C7=1&C8=2002&C9=0&CE=0&D0=1&D3=0&D4=1&D9=1&E1=0"},
    {"Quarterly Price Graph",
     "&C1=1&C2=&C3=3&C4=2&C5=1&C6=2002&C7=1&C8=2002&C9=0&CE=0&D0=1&D3=0&D4=1&D9=1&E1=0"},
    {"Year Price Graph", "&C1=1&D4=1&E1=1"},
};

const ChartPeriodRow* FindPeriod(int period) {
    // The upper bound must match the number of rows in the table.
    if (period < 1 || period > 3) return nullptr;
    return &kChartPeriods[period - 1];
}

}  // namespace

const char* ChartPeriodTitle(int period) {
    const ChartPeriodRow* row = FindPeriod(period);
    return row ? row->title : nullptr;
}

const char* ChartPeriodSuffix(int period) {
    const ChartPeriodRow* row = FindPeriod(period);
    return row ? row->suffix : nullptr;
}

std::string ChartFilePath(const std::string& tempFolder, int shareIndex) {
    return tempFolder + "chrtgif" + std::to_string(shareIndex) + ".gif";
}

ChartDownloader::ChartDownloader(SharedState& state, Transfer& transfer, FileSystem& files,
                                 std::string chartServerAddress)
    : state_(state),
      transfer_(transfer),
      files_(files),
      chartServerAddress_(std::move(chartServerAddress)) {}

void ChartDownloader::DownloadChart(std::int16_t period, std::int16_t shareIndex,
                                    const ShareEntry& share) {
    const ChartPeriodRow* row = FindPeriod(period);
    // Checked before anything is changed, so a refused call leaves the old title and file in
    // place.
    if (row == nullptr || !share.Has(ShareField::Country)) return;

    // %3A is the encoded colon between country and code. Each suffix starts with '&' and so
    // continues the query.
    std::string url = chartServerAddress_ + "/scripts/chrtsrv.dll?Symbol=" + share.Country() +
                      "%3A" + share.Code() + row->suffix;
    state_.ChartTitle = row->title;

    std::vector<std::uint8_t> bytes = transfer_.FetchBytes(url).body;

    std::string folder = files_.TempFolder();
    state_.TempFolder = Untyped::Text(folder);
    std::string path = ChartFilePath(folder, shareIndex);
    // A new file every time: whatever stood at the path (a link included) is removed first, and
    // the new file is never opened through a link.
    files_.RemoveFile(path);
    files_.CreateNewFile(path, bytes);
}

}  // namespace quotelark
