// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/AlertSettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Fakes.h"

namespace quotelark {
namespace {

// Runs LoadAlertSettings on fake settings and checks when Notify comes out on: a missing key, an
// empty value and values such as 2 leave it on, while 0, false, Off and no turn it off.
TEST(AlertSettings, NotifyIsOnUnlessTheKeySaysOff) {
    struct Case {
        std::optional<std::string> value;  // nullopt: no key
        bool notify;
    } cases[] = {
        {std::nullopt, true}, {"1", true},   {"0", false}, {" 0 ", false}, {"false", false},
        {"Off", false},       {"no", false}, {"", true},   {"yes", true},  {"2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("<missing>"));
        fakes::FakeSettings settings;
        // A missing key is a case of its own, apart from a key with an empty value.
        if (c.value) settings.values[{"Alerts", "Notify"}] = *c.value;
        EXPECT_EQ(LoadAlertSettings(settings).Notify, c.notify);
    }
}

TEST(AlertSettings, OnlyTheAlertsSectionCounts) {
    fakes::FakeSettings settings;
    settings.values[{"Addresses", "Notify"}] = "0";
    EXPECT_TRUE(LoadAlertSettings(settings).Notify);
}

}  // namespace
}  // namespace quotelark
