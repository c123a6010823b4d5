// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A cpp-httplib server (plain or TLS) answering on a free port of 127.0.0.1 from a thread of its
// own: how the fakes, the benchmarks' servers and the tests that speak to one start and end it.
#include <httplib.h>

#include <chrono>
#include <thread>

namespace quotelark::testing {

// Binds a free port of 127.0.0.1, serves on thread and returns once the server runs, with the
// port; when no port could be bound, what bind_to_any_port said (below 1), and nothing runs.
// The server's routes are set before.
inline int ServeOnLoopback(httplib::Server& server, std::thread& thread) {
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return port;
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

// Ends what ServeOnLoopback started and waits for its thread.
inline void StopServing(httplib::Server& server, std::thread& thread) {
    server.stop();
    if (thread.joinable()) thread.join();
}

}  // namespace quotelark::testing
