// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/GatewaySettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Fakes.h"

namespace quotelark {
namespace {

// Checks how LoadGatewaySettings picks the gateway mode from fake settings and the installed flag.
// Simulated needs the whole word simulate, in upper or lower case and with spaces allowed around
// it, in a program that is not installed; missing, empty or other values give Live.
TEST(GatewaySettings, TheSimulationOnlyWhenAskedForAndNeverForAnInstalledProgram) {
    struct Case {
        std::optional<std::string> value;  // nullopt: no key
        bool installed;
        GatewayMode mode;
    } cases[] = {
        {std::nullopt, false, GatewayMode::Live},
        {"live", false, GatewayMode::Live},
        {"simulate", false, GatewayMode::Simulated},
        {" Simulate ", false, GatewayMode::Simulated},
        {"SIMULATE", false, GatewayMode::Simulated},
        {"simulated prices", false, GatewayMode::Live},
        {"", false, GatewayMode::Live},
        {"1", false, GatewayMode::Live},
        {"simulate", true, GatewayMode::Live},
        {std::nullopt, true, GatewayMode::Live},
    };
    for (const Case& c : cases) {
        // The value alone would not name the row, as simulate occurs with both installed states.
        SCOPED_TRACE(c.value.value_or("<missing>") + (c.installed ? ", installed" : ""));
        fakes::FakeSettings settings;
        if (c.value) settings.values[{"Gateway", "Mode"}] = *c.value;
        EXPECT_EQ(LoadGatewaySettings(settings, c.installed).Mode, c.mode);
    }
}

TEST(GatewaySettings, OnlyTheGatewaySectionCounts) {
    fakes::FakeSettings settings;
    // The value that asks for the simulation, but in the wrong section.
    settings.values[{"Addresses", "Mode"}] = "simulate";
    EXPECT_EQ(LoadGatewaySettings(settings, false).Mode, GatewayMode::Live);
}

}  // namespace
}  // namespace quotelark
