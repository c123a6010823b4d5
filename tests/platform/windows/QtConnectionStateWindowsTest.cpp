// SPDX-License-Identifier: GPL-3.0-or-later
// The connection state on Windows: WinINet's answer, read afresh and reduced to its two bits.
#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include "platform/qt/QtConnectionState.h"
#include "platform/qt/windows/WinInetConnection.h"
#include "quotes/Connection.h"

namespace quotelark {
namespace {

TEST(QtConnectionStateWindowsTest, GivesWinInetsLanAndModemBits) {
    DWORD system = 0;
    ::InternetGetConnectedState(&system, 0);
    QtConnectionState state;
    const std::uint32_t flags = state.QueryFlags();
    EXPECT_EQ(flags, ConnectionBitsOf(system)) << "the system answered " << system;
    EXPECT_EQ(ViaLAN(state) != 0, (system & INTERNET_CONNECTION_LAN) != 0);
    EXPECT_EQ(ViaModem(state) != 0, (system & INTERNET_CONNECTION_MODEM) != 0);
}

}  // namespace
}  // namespace quotelark
