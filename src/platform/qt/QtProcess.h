#pragma once
#include "platform/Process.h"

namespace quotelark {

class QtProcess : public Process {
  public:
    // Flushes the standard streams and ends the process on the spot with code 0.
    [[noreturn]] void EndNow() override;
};

}  // namespace quotelark
