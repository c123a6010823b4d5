// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Transfer.h"

namespace quotelark {

// One share that a search found, as the share list takes it: the code and country go into the
// entry as they stand. All texts are UTF-8.
struct ShareSuggestion {
    std::string code;
    std::string country;
    std::string name;
    std::string exchange;

    bool operator==(const ShareSuggestion&) const = default;
};

// Finds shares by code or name. The search never blocks: Find returns at once and the answer
// comes later from the event loop, exactly once, with the suggestions (best first) or with none
// when nothing was found or the search failed in any way; a failed request also says why.
// At most one search runs at a time: a newer Find, or Cancel, ends the one before, whose
// answer is then never given.
class ShareSearch {
  public:
    struct Result {
        std::vector<ShareSuggestion> found;
        // Why the request failed; None also when the answer held no suggestions.
        TransferFailure failure = TransferFailure::None;
    };
    using Answer = std::function<void(Result)>;

    virtual ~ShareSearch() = default;
    virtual void Find(const std::string& text, Answer answer) = 0;
    virtual void Cancel() = 0;
};

}  // namespace quotelark
