// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "charts/ChartDownload.h"
#include "common/SharedState.h"
#include "platform/Clock.h"
#include "platform/ConnectionState.h"
#include "platform/Diagnostics.h"
#include "platform/Locale.h"
#include "platform/Transfer.h"
#include "quotes/AlertNotices.h"
#include "quotes/ShareUpdate.h"
#include "quotes/StatusDisplay.h"

namespace quotelark {

// The update of one share from the quote server. Each update's outcome is one debug line of
// the update subsystem.
class ShareUpdater : public ShareUpdate {
  public:
    ShareUpdater(SharedState& state, ConnectionState& connection, Transfer& transfer,
                 StatusDisplay& display, ChartDownloader& charts, Clock& clock, Locale& locale,
                 std::string quoteServerAddress, Diagnostics& diagnostics,
                 AlertNotices* alertNotices = nullptr);

    void UpdateShare(std::int16_t index, std::vector<ShareEntry>& lstshares,
                     std::string& priceBox) override;
    void ListReloaded() override;

  private:
    // The quote page from url, and who answered for it as far as the answer says.
    std::string FetchQuotePage(const std::string& url, QuoteOrigin& origin);
    void Report(std::int16_t index, const ShareEntry& share, const std::string& outcome);

    // Held by reference like the collaborators below, so the caller must keep them alive longer
    // than this object.
    SharedState& state_;
    ConnectionState& connection_;
    Transfer& transfer_;
    StatusDisplay& display_;
    ChartDownloader& charts_;
    Clock& clock_;
    Locale& locale_;
    // The updater's own copy, put in front of the path when a share's quote address is built.
    std::string quoteServerAddress_;
    Diagnostics& diagnostics_;
    AlertNotices* alertNotices_;  // nullptr: no notifications
};

}  // namespace quotelark
