#pragma once
#include <string>

#include "platform/ConnectionState.h"

namespace quotelark {

// The connection state from the system's network interfaces, read afresh at every call.
// On Linux from the interface folder (normally /sys/class/net): an interface other than the
// loopback that is up and has a carrier is a LAN connection; a PPP interface (type 512) or a
// WWAN one (DEVTYPE=wwan) that is up is a modem connection. Elsewhere from QNetworkInformation.
class QtConnectionState : public ConnectionState {
  public:
    explicit QtConnectionState(std::string interfaceFolder = "/sys/class/net");
    std::uint32_t QueryFlags() override;

  private:
    std::string interfaceFolder_;
};

}  // namespace quotelark
