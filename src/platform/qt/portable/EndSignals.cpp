// SPDX-License-Identifier: GPL-3.0-or-later
// Systems without Unix signals: the session's end reaches the program through Qt
// (commitDataRequest, aboutToQuit), which main.cpp already watches.
#include "platform/qt/EndSignals.h"

namespace quotelark {

bool WatchEndSignals(QObject*, std::function<void()>) { return false; }

void ReleaseFreedMemory() {}

}  // namespace quotelark
