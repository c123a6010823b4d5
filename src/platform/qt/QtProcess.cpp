// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtProcess.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace quotelark {

// Ends the process without unwinding the stack, so the hook and the flushes must come before
// std::_Exit, which may drop buffered output.
QtProcess::QtProcess(std::function<void()> beforeEnd) : beforeEnd_(std::move(beforeEnd)) {}

void QtProcess::EndNow() {
    if (beforeEnd_) beforeEnd_();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace quotelark
