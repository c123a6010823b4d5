// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A notification service that records every notification it is given.
#include <string>
#include <vector>

#include "platform/Notifier.h"

namespace quotelark::fakes {

struct SentNotice {
    int index;
    std::string title;
    std::string text;

    bool operator==(const SentNotice&) const = default;
};

class FakeNotifier : public Notifier {
  public:
    std::vector<SentNotice> sent;

    void Notify(int index, const std::string& title, const std::string& text) override {
        sent.push_back({index, title, text});
    }
};

}  // namespace quotelark::fakes
