// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A status display that keeps one status picture, as the tray icons do, and records what each
// tip change showed.
#include <set>
#include <string>
#include <vector>

#include "quotes/StatusDisplay.h"

namespace quotelark::fakes {

struct ShownStatus {
    int index;
    std::string picture;  // the status picture at the tip change ("" when none was loaded yet)
    std::string tip;

    bool operator==(const ShownStatus&) const = default;
};

class FakeStatusDisplay : public StatusDisplay {
  public:
    std::string picture;                 // the status picture now
    std::set<std::string> missingIcons;  // icon files that cannot be loaded
    std::vector<std::string> loads;      // every picture a status took in, in order
    std::vector<ShownStatus> shown;      // every SetTrayStatus call, in order
    std::vector<ShareStatus> statuses;   // the status of every SetTrayStatus call, in order

    void SetTrayStatus(int index, const ShareStatus& status) override {
        for (const std::string& name : status.pictures) {
            loads.push_back(name);
            if (!missingIcons.count(name)) picture = name;
        }
        shown.push_back({index, picture, StatusTip(status)});
        statuses.push_back(status);
    }
};

}  // namespace quotelark::fakes
