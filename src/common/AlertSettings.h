// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/SettingsSource.h"

namespace quotelark {

// The settings file's [Alerts] section. Notify: whether an alert also sends a desktop
// notification; "1" or a missing key means on, "0" means off.
struct AlertSettings {
    bool Notify = true;
};

AlertSettings LoadAlertSettings(SettingsSource& settings);

}  // namespace quotelark
