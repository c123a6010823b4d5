// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

#include "platform/Process.h"

namespace quotelark {

class QtProcess : public Process {
  public:
    // beforeEnd lets go of what must not outlive the process (the instance lock's file), since
    // no destructor runs at the end.
    explicit QtProcess(std::function<void()> beforeEnd = {});

    // Runs beforeEnd, flushes the standard streams and ends the process on the spot with code 0:
    // no destructor and no further event handler runs.
    [[noreturn]] void EndNow() override;

  private:
    std::function<void()> beforeEnd_;
};

}  // namespace quotelark
