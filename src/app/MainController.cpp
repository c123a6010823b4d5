// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainController.h"

#include <cstdlib>

#include "common/ProgramFiles.h"
#include "quotes/Connection.h"

namespace quotelark {

namespace {

// Sets a flag for the length of a scope.
class ScopedTrue {
  public:
    explicit ScopedTrue(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedTrue() { flag_ = false; }
    ScopedTrue(const ScopedTrue&) = delete;
    ScopedTrue& operator=(const ScopedTrue&) = delete;

  private:
    bool& flag_;
};

bool WaitsForUpdates(MenuCommand command) {
    return command == MenuCommand::Refresh || command == MenuCommand::Graph ||
           command == MenuCommand::Settings;
}

}  // namespace

MainController::MainController(const ControllerParts& parts) : parts_(parts) {
    parts_.trayHost.SetEventSink(this);
}

MainController::~MainController() { parts_.trayHost.SetEventSink(nullptr); }

void MainController::Show() { Load(); }

void MainController::Load() {
    SetBusy(kTrue);
    loaded_ = true;
    lstshares_.clear();
    parts_.shareUpdate.ListReloaded();
    parts_.timer1.Start(kTimerIntervalMs, [this] { OnTimer1(); });

    if (!IsTrue(parts_.shareList.DataFileExists())) {
        parts_.dialogs.Message(kCannotOpenDataFile, kProgramTitle, MessageStyle::Critical);
        EndNow();
    }
    const int count = parts_.shareList.LoadShareList(lstshares_);
    if (count < 1) {
        parts_.dialogs.Message(kNoShareData, kNoShareDataCaption, MessageStyle::Critical);
        parts_.settingsEditor.ShowModal(true);
        EndNow();
    }

    parts_.trayIcons.LoadStatusIcon(kIconLoading);
    parts_.trayIcons.NewTable(count);
    for (int i = 0; i < count && static_cast<std::size_t>(i) < lstshares_.size(); ++i) {
        parts_.trayIcons.SetShareCode(i, lstshares_[static_cast<std::size_t>(i)].Code());
        parts_.trayIcons.AddTrayIcon(i);
        RunUpdate(static_cast<std::int16_t>(i));
    }

    // The list goes back to the file only on a modem line without a local network, and
    // never after a load that had to leave lines out.
    const bool lan = IsTrue(ViaLAN(parts_.connection));
    const bool modem = IsTrue(ViaModem(parts_.connection));
    if (modem && !lan && parts_.shareList.WriteBackAllowed())
        parts_.shareList.WriteShareList(EntryTexts(lstshares_));

    SetBusy(kFalse);
}

void MainController::Restart() {
    if (loaded_) Unload();
    Load();
}

void MainController::Unload() {
    parts_.trayIcons.RemoveTrayIcons();
    parts_.timer1.Stop();
    lstshares_.clear();
    pending_.clear();  // they named shares of the list that is gone
    loaded_ = false;
}

void MainController::Terminate() {
    if (loaded_) Unload();
    parts_.trayIcons.RemoveTrayIcons();
    EndNow();
}

void MainController::Exit() {
    parts_.trayIcons.RemoveTrayIcons();
    Unload();
    EndNow();
}

void MainController::EndNow() {
    parts_.process.EndNow();
    std::abort();  // not reached: the process has ended
}

void MainController::OnTrayMouse(int index, TrayMouse what) {
    SharedState& state = parts_.state;
    state.CurrentShare = static_cast<std::int16_t>(index);
    if (IsTrue(state.Busy) || what != TrayMouse::RightUp || menuOpen_) return;

    parts_.trayHost.BringToForeground();
    MenuCommand command;
    {
        ScopedTrue open(menuOpen_);
        command = parts_.trayHost.PopupMenuAtPointer();
    }
    RunCommand(command, state.CurrentShare);
}

void MainController::OnMenuOpening(int index) {
    parts_.state.CurrentShare = static_cast<std::int16_t>(index);
}

void MainController::OnMenuCommand(int index, MenuCommand command) {
    SharedState& state = parts_.state;
    state.CurrentShare = static_cast<std::int16_t>(index);
    // The menu showed its items disabled while Busy was set; a choice that comes all the same
    // (a desktop that had not read the menu again) runs nothing, as no menu would have opened.
    if (IsTrue(state.Busy)) return;
    RunCommand(command, state.CurrentShare);
}

bool MainController::MenuCommandsEnabled() { return !IsTrue(parts_.state.Busy); }

void MainController::SetBusy(Flag busy) {
    parts_.state.Busy = busy;
    parts_.trayHost.MenuStateChanged();
}

void MainController::RunCommand(MenuCommand command, std::int16_t share) {
    if (WaitsForUpdates(command) && UpdateRunning()) {
        pending_.push_back({command, share});
        return;
    }
    switch (command) {
        case MenuCommand::Refresh:
            Refresh(share);
            break;
        case MenuCommand::Graph:
            Graph(share);
            break;
        case MenuCommand::Settings:
            Settings();
            break;
        case MenuCommand::About:
            About();
            break;
        case MenuCommand::Exit:
            Exit();
            break;
        case MenuCommand::None:
            break;
    }
}

void MainController::Refresh(std::int16_t share) {
    SharedState& state = parts_.state;
    if (IsTrue(state.Busy)) return;
    SetBusy(kTrue);
    if (share >= 0 && static_cast<std::size_t>(share) < lstshares_.size()) RunUpdate(share);
    SetBusy(kFalse);
}

void MainController::Graph(std::int16_t share) {
    SharedState& state = parts_.state;
    if (IsTrue(state.Busy)) return;
    SetBusy(kTrue);
    state.CurrentShare = share;  // a command carried out late still shows the share it was for
    parts_.chart.Show();
    SetBusy(kFalse);
}

void MainController::Settings() {
    SharedState& state = parts_.state;
    if (IsTrue(state.Busy)) return;
    SetBusy(kTrue);
    parts_.settingsEditor.ShowModal(true);
    SetBusy(kFalse);
}

void MainController::About() {
    SharedState& state = parts_.state;
    state.SplashSeconds = kAboutSeconds;
    state.SplashText = kAboutText;
    SetBusy(kTrue);
    parts_.splash.ShowModeless();
    SetBusy(kFalse);
}

void MainController::RunUpdate(std::int16_t index) {
    ++updateDepth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{updateDepth_};
    parts_.shareUpdate.UpdateShare(index, lstshares_, text2_);
}

void MainController::OnTimer1() {
    // A tick that comes while an update waits for its transfers is lost, as a tick that finds
    // Busy set is: the minute count does not advance.
    if (UpdateRunning() || inTick_) return;
    {
        ScopedTrue tick(inTick_);
        parts_.scheduler.Tick(lstshares_, [this](std::int16_t i) { RunUpdate(i); });
    }
    RunPending();
}

void MainController::RunPending() {
    if (runningPending_) return;
    ScopedTrue running(runningPending_);
    while (!pending_.empty() && !UpdateRunning()) {
        PendingCommand next = pending_.front();
        pending_.pop_front();
        RunCommand(next.command, next.share);
    }
}

}  // namespace quotelark
