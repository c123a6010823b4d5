// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quotelark {

// What the local quote gateway serves: real prices from the public quote sources, or the
// simulation's made-up ones.
enum class GatewayMode { Live, Simulated };

// How a start of the local quote gateway went.
struct GatewayStart {
    bool listening = false;  // it started and accepts connections
    std::string reason;      // when it does not: why, for the log
};

// The local quote gateway: the program's own quote server, started from the program folder when
// the quote address is on loopback and nothing answers there.
class GatewayStarter {
  public:
    static constexpr int kStartWaitSeconds = 5;

    virtual ~GatewayStarter() = default;
    // Whether something accepts a connection at host:port now.
    virtual bool Listening(const std::string& host, int port) = 0;
    // Starts the gateway in that mode on 127.0.0.1:port with the program's environment, and
    // returns once it listens, once it has ended, or after kStartWaitSeconds; the user interface
    // keeps answering meanwhile. A gateway started here ends when the program ends, however the
    // program ends.
    virtual GatewayStart Start(int port, GatewayMode mode) = 0;
};

}  // namespace quotelark
