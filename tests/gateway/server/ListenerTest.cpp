// SPDX-License-Identifier: GPL-3.0-or-later
// The accepting loop's own rule for connections it turns away: each is told the answer and then
// closed when its time is up, whether or not its client ever closes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Listener.h"
#include "LoopbackConnection.h"

namespace quotelark::quoteserver {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackConnection;

// Runs the loop on a thread with an offer that takes nothing, so every connection is turned
// away as the rule says.
class TurningAway {
  public:
    explicit TurningAway(TurnAway rule) {
        port_ = listener_.Bind("127.0.0.1", 0);
        loop_ = std::thread([this, rule] {
            listener_.AcceptUntilStopped(
                [](SocketHandle, const sockaddr*, std::size_t) { return false; }, rule);
        });
    }
    ~TurningAway() {
        listener_.Stop();
        loop_.join();
    }
    int Port() const { return port_; }

  private:
    Listener listener_;
    int port_ = -1;
    std::thread loop_;
};

// Whether the server has closed the connection for good: a send then meets the closed socket
// (the first may still be taken, the reset comes back for a later one). Sent every 10 ms until
// it fails or the wait ends.
bool ServerClosedBefore(LoopbackConnection& client, std::chrono::steady_clock::time_point end) {
    while (std::chrono::steady_clock::now() < end) {
        if (!client.Send("more of a request nobody reads\r\n")) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(ListenerTest, ATurnedAwayClientThatNeverClosesIsClosedWhenItsTimeIsUp) {
    TurningAway server(TurnAway{"busy\n", 4, 0ms});
    ASSERT_GT(server.Port(), 0);
    LoopbackConnection client(server.Port());
    ASSERT_TRUE(client.Connected());
    // The answer, and the end of the server's sending side, come at once.
    EXPECT_EQ(client.ReadAll(20s), "busy\n");
    EXPECT_TRUE(client.closed_);
    // The client goes on sending and never closes: with no time to linger, the server closes
    // the connection all the same. (A wait without end here fails at the guard.)
    EXPECT_TRUE(ServerClosedBefore(client, std::chrono::steady_clock::now() + 20s));
}

}  // namespace
}  // namespace quotelark::quoteserver
