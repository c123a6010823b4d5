// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How quotelark-quoteserver is asked to end: by the system (signals on Linux, console control
// events on Windows) and, when told, by its standard input closing, as when the program that
// started it with a pipe there has ended. One implementation per system (posix/, windows/),
// chosen by the build.
#include <functional>
#include <memory>
#include <string>

namespace quotelark::quoteserver {

class ProgramEnd {
  public:
    // Made first, before any other thread of the program: a request to end that comes before
    // Watch is kept until then.
    ProgramEnd();
    // Finish.
    ~ProgramEnd();
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;

    // From now on calls stop once, on a thread of its own, when the program is asked to end,
    // and with endWithStdin also when standard input closes (what comes in is thrown away);
    // log tells why, in a line.
    void Watch(bool endWithStdin, std::function<void()> stop,
               std::function<void(const std::string&)> log);
    // Stops watching: stop is not called after this returns.
    void Finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quotelark::quoteserver
