// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

#include "platform/ConnectionState.h"

namespace quotelark {

// WinINet's connection flags as the program reads them: the modem bit (0x01) and the LAN bit
// (0x02) are kept, every other bit is dropped. The proxy bit (0x04), the offline bit and the
// rest say nothing about a connection of their own. A failed query hands in 0.
constexpr std::uint32_t ConnectionBitsOf(std::uint32_t wininetFlags) {
    return wininetFlags & (kConnectionModem | kConnectionLan);
}

}  // namespace quotelark
