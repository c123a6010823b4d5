// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "platform/ConnectionState.h"

namespace quotelark {

// The connection state as the system reports it, read afresh at every call; one implementation
// per system, chosen by the build:
// - Linux (linux/): the system's network interfaces under the interface folder (normally
//   /sys/class/net). An interface other than the loopback that is up and has a carrier is a LAN
//   connection; a PPP interface (type 512) or a WWAN one (DEVTYPE=wwan) that is up is a modem
//   connection.
// - Windows (windows/): WinINet's InternetGetConnectedState, its LAN and modem bits; the
//   interface folder is not used.
// - elsewhere (portable/): QNetworkInformation.
class QtConnectionState : public ConnectionState {
  public:
    explicit QtConnectionState(std::string interfaceFolder = "/sys/class/net");
    std::uint32_t QueryFlags() override;

  private:
    std::string interfaceFolder_;
};

}  // namespace quotelark
