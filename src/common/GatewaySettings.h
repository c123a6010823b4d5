// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/GatewayStarter.h"
#include "platform/SettingsSource.h"

namespace quotelark {

// The settings file's [Gateway] section. Mode: what the local gateway that the program starts
// serves; "simulate" (in any case) asks for the simulation, anything else or a missing key
// means live prices. An installed program always starts the live gateway: the simulation is
// for trying the program out from its build.
struct GatewaySettings {
    GatewayMode Mode = GatewayMode::Live;
};

GatewaySettings LoadGatewaySettings(SettingsSource& settings, bool installedProgram);

}  // namespace quotelark
