// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "common/Flag.h"
#include "platform/ConnectionState.h"

namespace quotelark {

// Each asks the system afresh; a failed query reads as not connected.
inline Flag ViaLAN(ConnectionState& state) { return ToFlag(state.QueryFlags() & kConnectionLan); }
inline Flag ViaModem(ConnectionState& state) {
    return ToFlag(state.QueryFlags() & kConnectionModem);
}

}  // namespace quotelark
