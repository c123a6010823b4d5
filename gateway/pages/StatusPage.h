// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gateway's status page and its JSON twin: one snapshot of the sources, the kept shares and
// the upstream calls, written out. Nothing here asks anything; the snapshot is taken elsewhere.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CachingSource.h"
#include "PageText.h"
#include "SearchCache.h"
#include "SourceState.h"
#include "WatchedSource.h"

namespace quotelark::quoteserver {

struct StatusSnapshot {
    std::string mode = "simulated";  // "live" or "simulated"
    std::string version;
    std::int64_t now = 0;  // Unix seconds
    std::int64_t uptimeSeconds = 0;
    std::vector<SourceStatus> sources;   // none in simulated mode
    std::optional<bool> cookieAndCrumb;  // whether held; none where no source uses them
    std::optional<CacheStatus> cache;    // none in simulated mode: nothing is kept
    std::optional<SearchStatus> search;  // the share searches; none in simulated mode
    std::string about;                   // one sentence on what this server is
    // The sources in the order they are named, as the choice among them sees them, and which
    // served each share last; none in simulated mode.
    std::vector<ChoiceSourceState> choice;
    std::vector<ServedShare> servedBy;
};

// The page: plain HTML that needs no script, refreshed by the browser every 30 seconds.
std::string StatusHtml(const StatusSnapshot& status);

// The same facts as JSON.
std::string StatusJson(const StatusSnapshot& status);

}  // namespace quotelark::quoteserver
