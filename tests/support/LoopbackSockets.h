// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// For LoopbackConnection's own files: the calls on the system's sockets that its connection and
// listener (LoopbackConnection.cpp, the same on every system) are built on, one implementation
// per system in posix/LoopbackConnection.cpp and windows/LoopbackConnection.cpp.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quotelark::testing::sockets {

using Socket = std::uintptr_t;

// A new TCP socket (the system's sockets started first where they have to be); Valid says
// whether it could be made.
Socket Open();
bool Valid(Socket socket);
// Closes a socket that Open made; nothing for one it could not make.
void Close(Socket socket);

// Connects the socket to the port on 127.0.0.1.
bool Connect(Socket socket, int port);
// Binds the socket to a free port on 127.0.0.1; the port, or 0 when it could not.
int BindLoopback(Socket socket);
// Listens on a bound socket with room for backlog waiting connections (the system may give some
// more).
bool Listen(Socket socket, int backlog);

// Whether all of the text was sent (no signal raised when the peer has gone).
bool SendAll(Socket socket, const std::string& text);
// Waits at most wait for the socket to have something to read or to be closed.
bool Readable(Socket socket, std::chrono::milliseconds wait);
// Reads at most size bytes, or with peek looks at them and leaves them to be read; what
// recv(2) returns (0 when the peer has closed, below 0 on a failure).
std::ptrdiff_t Receive(Socket socket, char* buffer, std::size_t size, bool peek = false);

}  // namespace quotelark::testing::sockets
