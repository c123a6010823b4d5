// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QProcess>
#include <chrono>
#include <memory>
#include <string>

#include "platform/GatewayStarter.h"

namespace quotelark {

// Runs the gateway from a program folder with QProcess: "quotelark-quoteserver --live --port N
// --end-with-stdin" (the simulation: without "--live"), in the program's environment. Its standard
// input is a pipe from the program, which the system closes when the program ends in any way (Exit,
// a signal, a crash); the gateway then ends. Its log goes to the program's standard error; the port
// it prints on its standard output once it listens is the sign that it has started.
class QtGatewayStarter : public GatewayStarter {
  public:
    explicit QtGatewayStarter(
        std::string programFolder,
        std::chrono::milliseconds wait = std::chrono::seconds(kStartWaitSeconds));
    // Closes the gateway's input, and waits a moment for it to end.
    ~QtGatewayStarter() override;
    QtGatewayStarter(const QtGatewayStarter&) = delete;
    QtGatewayStarter& operator=(const QtGatewayStarter&) = delete;

    bool Listening(const std::string& host, int port) override;
    GatewayStart Start(int port, GatewayMode mode) override;

  private:
    void Stop();

    std::string programFolder_;
    std::chrono::milliseconds wait_;
    std::unique_ptr<QProcess> gateway_;
};

}  // namespace quotelark
