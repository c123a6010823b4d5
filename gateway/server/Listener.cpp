// SPDX-License-Identifier: GPL-3.0-or-later
// The accepting loop, the same on every system: it waits for the wake socket, the listener and
// the connections being turned away at once, and gives each of those the time it was promised.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>

#include "ListenerSockets.h"

namespace quotelark::quoteserver::sockets {

namespace {

using Clock = std::chrono::steady_clock;

// A connection that was told to come back later and is waiting for its client to close.
struct TurnedAway {
    SocketHandle socket;
    Clock::time_point until;
};

// Milliseconds until the first of the turned-away connections is to be closed (rounded up), or
// -1 when there is none.
int WaitFor(const std::vector<TurnedAway>& turnedAway) {
    auto until = Clock::time_point::max();
    for (const TurnedAway& away : turnedAway) until = std::min(until, away.until);
    if (until == Clock::time_point::max()) return -1;
    return static_cast<int>(std::max<long long>(
        0,
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count() + 1));
}

}  // namespace

void AcceptUntilWoken(SocketHandle listener, SocketHandle wake, const Listener::Offer& offer,
                      const TurnAway& turnAway) {
    using Outcome = Accepted::Outcome;
    std::vector<TurnedAway> turnedAway;
    for (;;) {
        std::vector<SocketHandle> watched{wake, listener};
        for (const TurnedAway& away : turnedAway) watched.push_back(away.socket);
        const std::optional<std::vector<bool>> ready = WaitToRead(watched, WaitFor(turnedAway));
        if (!ready || (*ready)[0]) break;  // Stop
        const auto now = Clock::now();
        for (std::size_t i = turnedAway.size(); i-- > 0;) {
            bool done = now >= turnedAway[i].until;
            if (!done && (*ready)[2 + i]) done = Drained(turnedAway[i].socket);
            if (!done) continue;
            Close(turnedAway[i].socket);
            turnedAway.erase(turnedAway.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (!(*ready)[1]) continue;
        for (;;) {
            const Accepted accepted = AcceptNext(listener, offer);
            if (accepted.outcome == Outcome::OutOfResources) {
                // The loop pauses rather than wake at once for the waiting connection again and
                // again.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                break;
            }
            if (accepted.outcome == Outcome::NoneWaiting) break;
            if (accepted.outcome == Outcome::Taken) continue;
            if (turnedAway.size() < turnAway.most) {
                // The client's request, if it has sent one, is read and dropped until it closes,
                // so that it is not reset before it has read the answer.
                SendLast(accepted.socket, turnAway.answer);
                turnedAway.push_back({accepted.socket, Clock::now() + turnAway.linger});
            } else {
                Close(accepted.socket);
            }
        }
    }
    for (const TurnedAway& away : turnedAway) Close(away.socket);
}

}  // namespace quotelark::quoteserver::sockets
