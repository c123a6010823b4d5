// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A share search that answers when the test says so. Every question is kept with its answer,
// also those a real search would have ended, so that a stale answer can be given.
#include <string>
#include <vector>

#include "platform/ShareSearch.h"

namespace quotelark::fakes {

class FakeShareSearch : public ShareSearch {
  public:
    void Find(const std::string& text, Answer answer) override {
        asked.push_back(text);
        answers.push_back(std::move(answer));
    }
    void Cancel() override { ++cancels; }

    std::vector<std::string> asked;
    std::vector<Answer> answers;
    int cancels = 0;
};

}  // namespace quotelark::fakes
