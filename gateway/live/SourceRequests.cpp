// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceRequests.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace quotelark::quoteserver {

std::string WithoutTrailingSlash(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

SourceAnswer FailedRequest(const HttpAnswer& answer, std::string why) {
    return SourceAnswer::Failed(std::move(why), answer.unreachable, answer.OutOfTime());
}

std::string AddressForLog(const std::string& url) {
    // The crumb, and the keys some sources take in the query.
    std::string shown = url;
    for (const char* name : {"crumb=", "apikey=", "token="}) {
        for (std::size_t at = shown.find(name); at != std::string::npos;
             at = shown.find(name, at + 1)) {
            if (at > 0 && shown[at - 1] != '?' && shown[at - 1] != '&') continue;
            const std::size_t start = at + std::string_view(name).size();
            const std::size_t end = shown.find('&', start);
            shown.replace(start, (end == std::string::npos ? shown.size() : end) - start, "...");
        }
    }
    return shown;
}

BatchSymbols BatchOf(
    std::string own, const std::vector<ShareSymbol>& others, std::size_t most,
    const std::function<std::optional<std::string>(const ShareSymbol&)>& symbolOf) {
    BatchSymbols batch;
    batch.symbols.push_back(std::move(own));
    for (std::size_t i = 0; i < others.size() && batch.symbols.size() < most; ++i) {
        std::optional<std::string> symbol = symbolOf(others[i]);
        if (!symbol ||
            std::find(batch.symbols.begin(), batch.symbols.end(), *symbol) != batch.symbols.end()) {
            continue;
        }
        batch.symbols.push_back(std::move(*symbol));
        batch.places.push_back(i);
    }
    return batch;
}

std::string JoinedForAddress(const std::vector<std::string>& symbols) {
    std::string list;
    for (const std::string& symbol : symbols)
        list += (list.empty() ? "" : ",") + HttpsClient::Escape(symbol);
    return list;
}

}  // namespace quotelark::quoteserver
