// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

class QObject;

namespace quotelark {

// The end of the program asked for by the system (on Unix: SIGTERM, SIGINT and SIGHUP).
// onEnd runs on the user-interface thread, also while a message box or a transfer waits.
// Returns whether such requests are watched at all on this system.
bool WatchEndSignals(QObject* owner, std::function<void()> onEnd);

// Hands the memory of freed blocks back to the system, where the C library can do that.
void ReleaseFreedMemory();

}  // namespace quotelark
