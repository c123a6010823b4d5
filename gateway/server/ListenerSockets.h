// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// For the listener's own files: the few calls on the system's sockets that its accepting loop
// (Listener.cpp, the same on every system) is built on, one implementation per system in
// posix/Listener.cpp and windows/Listener.cpp, and the loop itself.
#include "Listener.h"

#include <optional>
#include <string>
#include <vector>

namespace quotelark::quoteserver::sockets {

// Waits until one of the sockets has something to read or has been closed or has failed, at
// most waitMilliseconds (-1: without end); for each socket in turn whether it has, or nullopt
// when the wait itself failed. An interrupted wait is one on which nothing is ready.
std::optional<std::vector<bool>> WaitToRead(const std::vector<SocketHandle>& sockets,
                                            int waitMilliseconds);

// What came of accepting the next connection waiting on a listening socket.
struct Accepted {
    enum class Outcome {
        Taken,           // the offer took the connection
        NotTaken,        // the offer had no room for it: socket is the caller's
        NoneWaiting,     // there was no connection to accept
        OutOfResources,  // the system is out of sockets or memory; the connection stays queued
    };
    Outcome outcome;
    SocketHandle socket = 0;
};

// Accepts the next connection waiting on the listening socket, non-blocking and not inherited by
// child processes, and offers it with its peer's address.
Accepted AcceptNext(SocketHandle listener, const Listener::Offer& offer);

// Sends the text, which fits a new socket's buffer, without waiting, and ends the sending side.
void SendLast(SocketHandle socket, const std::string& text);

// Reads and drops what the client sent (the socket is non-blocking); true when it has closed its
// side.
bool Drained(SocketHandle socket);

void Close(SocketHandle socket);

// Hands each new connection on the listener to offer and deals with those not taken as
// turnAway says, until the wake socket can be read or waiting fails; then closes every
// connection still being turned away (the listener and the wake socket are the caller's).
void AcceptUntilWoken(SocketHandle listener, SocketHandle wake, const Listener::Offer& offer,
                      const TurnAway& turnAway);

}  // namespace quotelark::quoteserver::sockets
