// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quotelark {

// The windows that the application core opens. Each is created and loaded when shown.

class SettingsEditorWindow {
  public:
    virtual ~SettingsEditorWindow() = default;
    // Returns when the editor has closed. ownedByMainController: opened from the main
    // controller (menu or load), not at start-up.
    virtual void ShowModal(bool ownedByMainController) = 0;
};

class SplashWindow {
  public:
    virtual ~SplashWindow() = default;
    // Start-up: returns when the timed wait has ended.
    virtual void ShowModal() = 0;
    // About: returns once the window has been loaded and shown.
    virtual void ShowModeless() = 0;
};

class ChartWindow {
  public:
    virtual ~ChartWindow() = default;
    // The Graph command: shows the chart window, or brings it forward when it is open.
    virtual void Show() = 0;
};

// The main controller as start-up sees it: showing it runs its load.
class MainForm {
  public:
    virtual ~MainForm() = default;
    virtual void Show() = 0;
};

}  // namespace quotelark
