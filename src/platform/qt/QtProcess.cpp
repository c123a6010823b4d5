#include "platform/qt/QtProcess.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace quotelark {

void QtProcess::EndNow() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace quotelark
