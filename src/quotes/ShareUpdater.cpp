#include "quotes/ShareUpdater.h"

#include <utility>

namespace quotelark {

ShareUpdater::ShareUpdater(SharedState& state, ConnectionState& connection, Transfer& transfer,
                           StatusDisplay& display, ChartDownloader& charts, Clock& clock,
                           Locale& locale, std::string quoteServerAddress)
    : state_(state),
      connection_(connection),
      transfer_(transfer),
      display_(display),
      charts_(charts),
      clock_(clock),
      locale_(locale),
      quoteServerAddress_(std::move(quoteServerAddress)) {}

void ShareUpdater::UpdateShare(std::int16_t index, std::vector<std::string>& lstshares,
                               std::string& priceBox) {
    (void)index;
    (void)lstshares;
    (void)priceBox;
}

}  // namespace quotelark
