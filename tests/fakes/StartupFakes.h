// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stand-ins for the windows start-up shows: each records its showing in a shared log and runs
// an optional action while it is "open".
#include <functional>
#include <string>
#include <vector>

#include "platform/WindowInterfaces.h"

namespace quotelark::fakes {

using ShowLog = std::vector<std::string>;

// What the three stand-ins share: the log and the action while open.
class LoggedWindow {
  public:
    explicit LoggedWindow(ShowLog& log) : log_(log) {}
    std::function<void()> whileOpen;

  protected:
    void Shown(const char* name) {
        log_.push_back(name);
        if (whileOpen) whileOpen();
    }

  private:
    ShowLog& log_;
};

class FakeSettingsEditorWindow : public SettingsEditorWindow, public LoggedWindow {
  public:
    using LoggedWindow::LoggedWindow;
    std::vector<bool> ownedByMainController;
    void ShowModal(bool owned) override {
        ownedByMainController.push_back(owned);
        Shown("settings editor");
    }
};

class FakeSplashWindow : public SplashWindow, public LoggedWindow {
  public:
    using LoggedWindow::LoggedWindow;
    void ShowModal() override { Shown("splash"); }
    void ShowModeless() override { Shown("splash modeless"); }
};

// Showing it "runs its load": whileOpen.
class FakeMainForm : public MainForm, public LoggedWindow {
  public:
    using LoggedWindow::LoggedWindow;
    void Show() override { Shown("main controller"); }
};

}  // namespace quotelark::fakes
