// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "common/SharedState.h"
#include "platform/FileSystem.h"
#include "platform/Transfer.h"
#include "sharelist/ShareEntry.h"

namespace quotelark {

// Title and query suffix of a chart period (1 month, 2 quarter, 3 year); nullptr outside 1..3.
const char* ChartPeriodTitle(int period);
const char* ChartPeriodSuffix(int period);

// The chart file of share index i: folder + "chrtgif" + i + ".gif".
std::string ChartFilePath(const std::string& tempFolder, int shareIndex);

// Fetches a share's chart image for a period and stores exactly the response bytes as the
// share's chart file in the user's private temp folder (zero bytes after a failed transfer).
// The share and country codes come from the share's entry, handed in by the caller; sets
// ChartTitle and TempFolder. Does nothing at all when the entry has no country code (fewer than
// five fields) or the period is not 1 to 3.
class ChartDownloader {
  public:
    ChartDownloader(SharedState& state, Transfer& transfer, FileSystem& files,
                    std::string chartServerAddress);

    void DownloadChart(std::int16_t period, std::int16_t shareIndex, const ShareEntry& share);

  private:
    SharedState& state_;
    Transfer& transfer_;
    FileSystem& files_;
    std::string chartServerAddress_;
};

}  // namespace quotelark
