// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/RefreshScheduler.h"
#include "app/TrayIcons.h"
#include "common/SharedState.h"
#include "platform/ConnectionState.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/Ticker.h"
#include "platform/TrayHost.h"
#include "platform/WindowInterfaces.h"
#include "quotes/ShareUpdate.h"
#include "sharelist/ShareList.h"

namespace quotelark {

// What the main controller reaches.
struct ControllerParts {
    SharedState& state;
    ShareListFile& shareList;
    TrayHost& trayHost;
    TrayIcons& trayIcons;
    ShareUpdate& shareUpdate;
    RefreshScheduler& scheduler;
    ConnectionState& connection;
    Dialogs& dialogs;
    Process& process;
    Ticker& timer1;
    SettingsEditorWindow& settingsEditor;
    SplashWindow& splash;
    ChartWindow& chart;
};

// frmMain: the program's controller, never visible. It owns the share list, the tray icons,
// the price box and the one-minute timer, handles the icons' mouse events and the pop-up
// menu's commands, and ends the program.
//
// A transfer lets other handlers run while it waits, so one share update could start inside
// another. The controller keeps them apart: a timer tick that comes while an update runs is
// lost, and Refresh, Graph or Settings chosen while a timer-driven update runs are carried out
// once the timer's updates have ended (About and Exit act at once).
class MainController : public MainForm, private TrayEvents {
  public:
    static constexpr int kTimerIntervalMs = 60000;
    static constexpr const char* kCannotOpenDataFile = "Cannot open data file";
    static constexpr const char* kNoShareData =
        "No Share data to track.  Add share data then re launch Quotelark";
    static constexpr const char* kNoShareDataCaption = "Error - No share data";
    static constexpr const char* kAboutText = "Click Here for Updates";
    static constexpr std::int16_t kAboutSeconds = 10;

    explicit MainController(const ControllerParts& parts);
    ~MainController() override;
    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

    // Shows the controller, which runs its load.
    void Show() override;
    // The settings editor's restart after a save: unload, then load again from the saved file.
    void Restart();
    // Removes the icons and stops the timer; the program goes on.
    void Unload();
    // The end by the system (signal, session end): unload, remove the icons, end at once.
    void Terminate();
    // The menu's Exit: removes the icons, unloads and ends at once, whatever Busy holds.
    void Exit();

    // lstshares, in data-file order.
    const std::vector<ShareEntry>& Shares() const { return lstshares_; }
    // True while a share update waits for its transfers.
    bool UpdateRunning() const { return updateDepth_ > 0; }
    bool Loaded() const { return loaded_; }

    // The timer's tick (also called by Timer1 itself).
    void OnTimer1();
    // Carries out a menu command chosen while CurrentShare held share.
    void RunCommand(MenuCommand command, std::int16_t share);

  private:
    struct PendingCommand {
        MenuCommand command;
        std::int16_t share;
    };

    void Load();
    void OnTrayMouse(int index, TrayMouse what) override;
    void OnMenuOpening(int index) override;
    void OnMenuCommand(int index, MenuCommand command) override;
    bool MenuCommandsEnabled() override;
    // Sets Busy and lets the published menus show it.
    void SetBusy(Flag busy);
    void RunUpdate(std::int16_t index);
    void RunPending();
    void Refresh(std::int16_t share);
    void Graph(std::int16_t share);
    void Settings();
    void About();
    [[noreturn]] void EndNow();

    ControllerParts parts_;
    std::vector<ShareEntry> lstshares_;
    std::string text2_;  // the price box shared by all share updates
    bool loaded_ = false;
    bool menuOpen_ = false;
    bool inTick_ = false;
    bool runningPending_ = false;
    int updateDepth_ = 0;
    std::deque<PendingCommand> pending_;
};

}  // namespace quotelark
