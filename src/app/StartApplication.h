// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "common/SharedState.h"
#include "platform/InstanceLock.h"
#include "platform/Process.h"
#include "platform/WindowInterfaces.h"
#include "sharelist/ShareList.h"

namespace quotelark {

// What start-up reaches: the shared state it gives its start values, the platform questions it
// asks and the windows it shows.
struct StartupParts {
    SharedState& state;
    InstanceLock& instanceLock;
    Process& process;
    ShareListFile& shareList;
    SettingsEditorWindow& settingsEditor;
    SplashWindow& splash;
    MainForm& mainForm;
};

// The program's start: one instance only, the shared state's start values, the settings editor
// when there is no data file yet, the splash, then the main controller. Returns once the main
// controller has loaded; a second instance ends at once, silently.
void StartApplication(const StartupParts& parts);

}  // namespace quotelark
