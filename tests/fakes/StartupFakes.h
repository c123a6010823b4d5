#pragma once
// Stand-ins for the windows start-up shows: each records its showing in a shared log and runs
// an optional action while it is "open".
#include <functional>
#include <string>
#include <vector>

#include "app/Windows.h"

namespace quotelark::fakes {

using ShowLog = std::vector<std::string>;

class FakeSettingsEditorWindow : public SettingsEditorWindow {
  public:
    explicit FakeSettingsEditorWindow(ShowLog& log) : log_(log) {}
    std::function<void()> whileOpen;
    std::vector<bool> ownedByMainController;
    void ShowModal(bool owned) override {
        log_.push_back("settings editor");
        ownedByMainController.push_back(owned);
        if (whileOpen) whileOpen();
    }

  private:
    ShowLog& log_;
};

class FakeSplashWindow : public SplashWindow {
  public:
    explicit FakeSplashWindow(ShowLog& log) : log_(log) {}
    std::function<void()> whileOpen;
    void ShowModal() override {
        log_.push_back("splash");
        if (whileOpen) whileOpen();
    }
    void ShowModeless() override { log_.push_back("splash modeless"); }

  private:
    ShowLog& log_;
};

class FakeMainForm : public MainForm {
  public:
    explicit FakeMainForm(ShowLog& log) : log_(log) {}
    std::function<void()> onLoad;
    void Show() override {
        log_.push_back("main controller");
        if (onLoad) onLoad();
    }

  private:
    ShowLog& log_;
};

}  // namespace quotelark::fakes
