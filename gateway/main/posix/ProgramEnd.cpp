// SPDX-License-Identifier: GPL-3.0-or-later
// The end on POSIX: SIGINT and SIGTERM, blocked in every thread, are taken by a waiting thread;
// standard input's end is turned into a SIGTERM of the process's own.
#include "ProgramEnd.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace quotelark::quoteserver {

namespace {

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

struct ProgramEnd::State {
    // Shared with the thread that reads standard input, which may outlive the watch.
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    std::thread stopper;
};

ProgramEnd::ProgramEnd() : state_(std::make_unique<State>()) {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

ProgramEnd::~ProgramEnd() { Finish(); }

void ProgramEnd::Watch(bool endWithStdin, std::function<void()> stop,
                       std::function<void(const std::string&)> log) {
    if (state_->stopper.joinable()) return;
    state_->stopper = std::thread([finished = state_->finished, stop = std::move(stop)] {
        const sigset_t signals = StopSignals();
        int signal = 0;
        sigwait(&signals, &signal);
        if (!*finished) stop();
    });
    if (!endWithStdin) return;
    // Reads standard input until it closes, then asks the server to stop as a SIGTERM would.
    std::thread([finished = state_->finished, log = std::move(log)] {
        char buffer[256];
        for (;;) {
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got > 0 || (got < 0 && errno == EINTR)) continue;
            break;
        }
        if (*finished) return;
        log("standard input closed; stopping");
        kill(getpid(), SIGTERM);
    }).detach();
}

void ProgramEnd::Finish() {
    if (!state_->stopper.joinable()) return;
    *state_->finished = true;
    // Wakes the waiting thread if the server ended by itself.
    pthread_kill(state_->stopper.native_handle(), SIGTERM);
    state_->stopper.join();
}

}  // namespace quotelark::quoteserver
