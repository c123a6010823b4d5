// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/Flag.h"
#include "common/Untyped.h"

namespace quotelark {

// The state every window and routine shares for the life of the process. Each member starts
// in its zero state; StartApplication gives ChartPeriod, SplashText and SplashSeconds their
// start values. Nothing gives them their start values again (no reload resets them).
// One instance is made in main() and handed by reference to whoever needs it.
struct SharedState {
    Flag Busy = kFalse;                    // a menu command or the controller's load is running
    std::int16_t CurrentShare = 0;         // share whose tray icon last reported a mouse event
    std::int16_t ChartPeriod = 0;          // 1 month, 2 quarter, 3 year
    std::string ChartTitle;                // title of the chart period last requested
    Untyped TempFolder;                    // text: folder of the chart files, ends with '/'
    Untyped ChartShown;                    // flag: the chart window has finished sliding in
    std::string SplashText;                // the splash window's message line
    std::int16_t SplashSeconds = 0;        // how long the splash window stays
    Flag FirstRun = kFalse;                // the editor was opened because no data file existed
    Untyped MinuteCounter;                 // whole number: minutes counted in the refresh cycle
    std::vector<std::string> ShareFields;  // scratch: the entry an update or edit split last
};

}  // namespace quotelark
