#include "charts/ChartDownload.h"

#include <utility>

namespace quotelark {

const char* ChartPeriodTitle(int) { return nullptr; }
const char* ChartPeriodSuffix(int) { return nullptr; }

std::string ChartFilePath(const std::string& tempFolder, int shareIndex) {
    return tempFolder + "chrtgif" + std::to_string(shareIndex) + ".gif";
}

ChartDownloader::ChartDownloader(SharedState& state, Transfer& transfer, FileSystem& files,
                                 std::string chartServerAddress)
    : state_(state),
      transfer_(transfer),
      files_(files),
      chartServerAddress_(std::move(chartServerAddress)) {}

void ChartDownloader::DownloadChart(std::int16_t, std::int16_t) {}

}  // namespace quotelark
