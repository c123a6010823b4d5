// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stand-ins for what the main controller drives besides the platform: the share update and
// the windows it opens. Each records its calls and can run a test's code while it is "busy".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WindowInterfaces.h"
#include "quotes/ShareUpdate.h"

namespace quotelark::fakes {

class FakeShareUpdate : public ShareUpdate {
  public:
    std::vector<std::int16_t> updated;  // indexes, in call order
    // Runs while the update "waits for its transfers"; may change the entry.
    std::function<void(std::int16_t, std::vector<ShareEntry>&)> whileWaiting;

    void UpdateShare(std::int16_t index, std::vector<ShareEntry>& lstshares,
                     std::string& priceBox) override {
        updated.push_back(index);
        priceBox = "price of " + std::to_string(index);
        if (whileWaiting) whileWaiting(index, lstshares);
    }
};

class FakeSettingsEditor : public SettingsEditorWindow {
  public:
    std::vector<bool> shown;  // ownedByMainController of each opening
    std::function<void()> whileOpen;
    void ShowModal(bool ownedByMainController) override {
        shown.push_back(ownedByMainController);
        if (whileOpen) whileOpen();
    }
};

class FakeSplash : public SplashWindow {
  public:
    int modal = 0;
    int modeless = 0;
    std::function<void()> whileShowing;
    void ShowModal() override {
        ++modal;
        if (whileShowing) whileShowing();
    }
    void ShowModeless() override {
        ++modeless;
        if (whileShowing) whileShowing();
    }
};

class FakeChartWindow : public ChartWindow {
  public:
    int shown = 0;
    std::function<void()> whileShowing;
    void Show() override {
        ++shown;
        if (whileShowing) whileShowing();
    }
};

}  // namespace quotelark::fakes
