#pragma once
// A status display that keeps one status picture, as the tray icons do, and records what each
// tip change showed.
#include <optional>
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
    std::string picture;                        // the status picture now
    std::set<std::string> missingIcons;         // icon files that cannot be loaded
    std::vector<std::string> loads;             // every LoadStatusIcon call, in order
    std::vector<ShownStatus> shown;             // every SetTrayStatus call, in order
    std::vector<std::optional<DayMove>> moves;  // every SetDayMove call, in order

    void LoadStatusIcon(const std::string& name) override {
        loads.push_back(name);
        if (!missingIcons.count(name)) picture = name;
    }
    void SetTrayStatus(int index, const std::string& text) override {
        shown.push_back({index, picture, text});
    }
    void SetDayMove(int, const std::optional<DayMove>& move) override { moves.push_back(move); }
};

}  // namespace quotelark::fakes
