// SPDX-License-Identifier: GPL-3.0-or-later
// The end signals on Unix: the handler only writes a byte to a pipe, which the event loop reads.
#include "platform/qt/EndSignals.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <QObject>
#include <QSocketNotifier>
#include <csignal>

namespace quotelark {
namespace {

// The write end of the pipe through which a signal reaches the event loop.
int signalPipeWrite = -1;

extern "C" void OnEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipeWrite, &byte, 1);
}

}  // namespace

bool WatchEndSignals(QObject* owner, std::function<void()> onEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    signalPipeWrite = fds[1];
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner,
                     [onEnd = std::move(onEnd)] { onEnd(); });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    return true;
}

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace quotelark
