// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtConnectionState.h"

#include <windows.h>
#include <wininet.h>

#include "platform/qt/windows/WinInetConnection.h"

namespace quotelark {

QtConnectionState::QtConnectionState(std::string interfaceFolder)
    : interfaceFolder_(std::move(interfaceFolder)) {}

// Asked afresh each time: the flag word starts at 0, so a failed query reads as no connection;
// the function's own result is not looked at.
std::uint32_t QtConnectionState::QueryFlags() {
    DWORD flags = 0;
    ::InternetGetConnectedState(&flags, 0);
    return ConnectionBitsOf(static_cast<std::uint32_t>(flags));
}

}  // namespace quotelark
