// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A gateway that starts as the test says: it records each start, and what listens is a flag.
#include <functional>
#include <string>
#include <vector>

#include "platform/GatewayStarter.h"

namespace quotelark::fakes {

class FakeGatewayStarter : public GatewayStarter {
  public:
    bool listening = false;               // something accepts connections at the port
    std::string failure;                  // non-empty: a start fails with this reason
    std::vector<int> starts;              // the port of each start, in order
    std::vector<GatewayMode> modes;       // the mode of each start, in order
    std::vector<std::string> probed;      // "host:port" of each question
    std::function<void()> whileStarting;  // runs while a start waits, as the event loop would

    bool Listening(const std::string& host, int port) override {
        probed.push_back(host + ":" + std::to_string(port));
        return listening;
    }
    GatewayStart Start(int port, GatewayMode mode) override {
        starts.push_back(port);
        modes.push_back(mode);
        if (whileStarting) whileStarting();
        if (!failure.empty()) return {false, failure};
        listening = true;
        return {true, {}};
    }
};

}  // namespace quotelark::fakes
