// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Addresses.h"

#include <gtest/gtest.h>

#include "Fakes.h"

namespace quotelark {
namespace {

// Fills a fake settings store, keyed by section and key, and compares the addresses LoadAddresses
// reads from it with the defaults or the set values.
TEST(Addresses, MissingKeysGiveTheLocalQuoteServer) {
    fakes::FakeSettings settings;
    Addresses addresses = LoadAddresses(settings);
    EXPECT_EQ(addresses.QuoteServerAddress, "http://127.0.0.1:8642");
    EXPECT_EQ(addresses.ChartServerAddress, "http://127.0.0.1:8642");
    // The update site's default has no scheme, unlike the two server addresses.
    EXPECT_EQ(addresses.UpdateSiteAddress, "127.0.0.1:8642");
}

TEST(Addresses, KeysOfTheAddressesSectionOverrideTheDefaults) {
    fakes::FakeSettings settings;
    settings.values[{"Addresses", "QuoteServerAddress"}] = "http://quotes.example";
    settings.values[{"Addresses", "UpdateSiteAddress"}] = "www.example.org";
    // The right key under another section must not count, so the chart address keeps its default
    // below.
    settings.values[{"Other", "ChartServerAddress"}] = "http://ignored.example";
    Addresses addresses = LoadAddresses(settings);
    EXPECT_EQ(addresses.QuoteServerAddress, "http://quotes.example");
    EXPECT_EQ(addresses.ChartServerAddress, "http://127.0.0.1:8642");
    EXPECT_EQ(addresses.UpdateSiteAddress, "www.example.org");
}

}  // namespace
}  // namespace quotelark
