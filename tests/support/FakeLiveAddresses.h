// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fake of the public sources as the addresses of every live source: the chart source, its
// cookie and the fallback at the fake; the sources wanting a key at the fake too, where nothing
// answers them (without a key they are never asked).
#include "FakeLiveSource.h"
#include "LiveSourceSet.h"

namespace quotelark::testing {

inline quoteserver::LiveAddresses LiveAddressesOf(const FakeLiveSource& fake) {
    quoteserver::LiveAddresses addresses;
    addresses.yahoo = fake.Base();
    addresses.cookie = fake.CookieBase();
    addresses.nasdaq = fake.NasdaqBase();
    addresses.finnhub = addresses.twelveData = addresses.alphaVantage = fake.Base() + "/keyed";
    return addresses;
}

}  // namespace quotelark::testing
