// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gateway program as a child of a test, on any system: a pipe on its standard input, its
// port read from the first line of its output, its exit awaited. The system's processes are
// reached here only; one implementation per system (posix/, windows/), chosen by the build.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quotelark::testing {

class GatewayChild {
  public:
    // args[0] is the program's path.
    explicit GatewayChild(const std::vector<std::string>& args);
    // Ends the program if it still runs.
    ~GatewayChild();
    GatewayChild(const GatewayChild&) = delete;
    GatewayChild& operator=(const GatewayChild&) = delete;

    // The port from the first line of its output; 0 when it wrote none.
    int Port() const { return port_; }
    // Closes the program's standard input.
    void CloseInput();
    // Its exit code once it has ended; nothing when it still runs after the wait.
    std::optional<int> WaitForExit(std::chrono::milliseconds wait);

  private:
    struct System;
    std::unique_ptr<System> system_;
    int port_ = 0;
};

}  // namespace quotelark::testing
