// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quotelark {

// Ending the program "at once": the process stops on the spot, no further handler runs.
class Process {
  public:
    virtual ~Process() = default;
    [[noreturn]] virtual void EndNow() = 0;
};

}  // namespace quotelark
