// SPDX-License-Identifier: GPL-3.0-or-later
// The end on Windows: the console's control events (Ctrl+C, Ctrl+Break, its window closed, the
// session ending) and standard input's end. The events come on a thread of the system's; the
// process is ended when the handler of a close returns, so that one waits for the server's
// end first, within the time the system allows.
#define NOMINMAX
#include <windows.h>

#include "ProgramEnd.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quotelark::quoteserver {

namespace {

// The requests to end, shared by the console handler and standard input's reader, which may
// outlive main: made once and never destroyed.
struct Requests {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    std::function<void()> stop;  // while watching
    bool asked = false;          // before watching
    bool stopped = false;
    bool finished = false;

    // With the mutex held: stop is called under it, so that none runs after Finish.
    void AskLocked() {
        if (finished || stopped) return;
        if (!stop) {
            asked = true;
            return;
        }
        stopped = true;
        stop();
    }
};

Requests& Shared() {
    static Requests* requests = new Requests;
    return *requests;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            break;
        default:
            return FALSE;
    }
    Requests& requests = Shared();
    std::unique_lock<std::mutex> lock(requests.mutex);
    requests.AskLocked();
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        requests.finishedChanged.wait(lock, [&] { return requests.finished; });
    }
    return TRUE;
}

}  // namespace

struct ProgramEnd::State {};

ProgramEnd::ProgramEnd() : state_(std::make_unique<State>()) {
    Shared();
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

ProgramEnd::~ProgramEnd() { Finish(); }

void ProgramEnd::Watch(bool endWithStdin, std::function<void()> stop,
                       std::function<void(const std::string&)> log) {
    {
        Requests& requests = Shared();
        std::lock_guard<std::mutex> guard(requests.mutex);
        if (requests.finished || requests.stop) return;
        requests.stop = std::move(stop);
        if (requests.asked) requests.AskLocked();
    }
    if (!endWithStdin) return;
    // Reads standard input until it closes (or there is none), then stops the server.
    std::thread([log = std::move(log)] {
        const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        char buffer[256];
        DWORD got = 0;
        while (input != nullptr && input != INVALID_HANDLE_VALUE &&
               ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        }
        Requests& requests = Shared();
        std::lock_guard<std::mutex> guard(requests.mutex);
        if (requests.finished || requests.stopped) return;
        log("standard input closed; stopping");
        requests.AskLocked();
    }).detach();
}

void ProgramEnd::Finish() {
    Requests& requests = Shared();
    {
        std::lock_guard<std::mutex> guard(requests.mutex);
        if (requests.finished) return;
        requests.finished = true;
        requests.stop = nullptr;
    }
    requests.finishedChanged.notify_all();
}

}  // namespace quotelark::quoteserver
