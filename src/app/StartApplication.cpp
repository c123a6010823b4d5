// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartApplication.h"

namespace quotelark {

void StartApplication(const StartupParts& parts) {
    SharedState& state = parts.state;

    state.FirstRun = kFalse;

    // Only one instance per user: a second one ends before anything is shown.
    if (parts.instanceLock.AnotherInstanceRunning()) parts.process.EndNow();

    state.ChartPeriod = 3;
    state.SplashText = "Loading....";
    state.SplashSeconds = 2;

    if (!IsTrue(parts.shareList.DataFileExists())) {
        state.FirstRun = kTrue;
        // Whatever the user does in the editor, the start goes on when it has closed.
        parts.settingsEditor.ShowModal(false);
    }

    parts.splash.ShowModal();
    parts.mainForm.Show();
}

}  // namespace quotelark
