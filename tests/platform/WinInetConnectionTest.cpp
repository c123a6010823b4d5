// SPDX-License-Identifier: GPL-3.0-or-later
// WinINet's connection flags as the program reads them; the decision is the same on every
// system, so it is tested everywhere.
#include "platform/qt/windows/WinInetConnection.h"

#include <gtest/gtest.h>

namespace quotelark {
namespace {

struct BitsCase {
    std::uint32_t flags;  // as InternetGetConnectedState writes them
    bool lan;
    bool modem;
};

class WinInetConnectionTest : public ::testing::TestWithParam<BitsCase> {};

TEST_P(WinInetConnectionTest, ReadsTheLanAndModemBitsOnly) {
    const std::uint32_t bits = ConnectionBitsOf(GetParam().flags);
    EXPECT_EQ((bits & kConnectionLan) != 0, GetParam().lan);
    EXPECT_EQ((bits & kConnectionModem) != 0, GetParam().modem);
    EXPECT_EQ(bits & ~(kConnectionLan | kConnectionModem), 0u) << "no other bit is passed on";
}

INSTANTIATE_TEST_SUITE_P(Flags, WinInetConnectionTest,
                         ::testing::Values(BitsCase{0x00, false, false},  // a failed query
                                           BitsCase{0x01, false, true},   // modem
                                           BitsCase{0x02, true, false},   // LAN
                                           BitsCase{0x03, true, true},    // both
                                           BitsCase{0x04, false, false},  // proxy alone
                                           BitsCase{0x05, false, true},   // modem through a proxy
                                           BitsCase{0x06, true, false},   // LAN through a proxy
                                           BitsCase{0x10, false, false},  // RAS installed
                                           BitsCase{0x20, false, false},  // offline
                                           BitsCase{0x40, false, false},  // configured
                                           BitsCase{0x62, true, false},
                                           BitsCase{0xFFFFFFFC, false, false}));

}  // namespace
}  // namespace quotelark
