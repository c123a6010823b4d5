// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/Transfer.h"

namespace quotelark {

// What one GET brought back (as the core's answer has it), with what the log tells of it.
struct HttpAnswer : TransferAnswer<QByteArray> {
    QString reason;  // why it failed, for the log ("time limit: ..."); empty when not
    QUrl url;        // the address last asked, after redirects
    int redirects = 0;
    qint64 received = 0;  // bytes of the last answer's body, those past the cap included
    qint64 elapsedMs = 0;
};

// One HTTP GET over a connection of its own, read on the calling thread as it comes: the
// connection's socket holds at most a small buffer of the answer before this thread takes it,
// so however the threads are scheduled no more of a body waits in memory than that buffer and
// the part the request has taken.
// Safe forms: only http and https addresses are fetched; at most maxRedirects redirects are
// followed, each of them only to http or https; a body larger than the cap fails the request as
// soon as it is exceeded; the whole request, redirects included, ends at the time limit however
// slowly the server sends.
// A request is made either without waiting (Start: the answer comes later from the event loop)
// or by waiting for it in a nested event loop (Wait). One runs at a time: a new one, Abort or the
// end of the object ends the one before, whose answer is then never given.
class HttpRequest {
  public:
    struct Limits {
        std::chrono::milliseconds timeout;
        qint64 bodyCap;
        int maxRedirects;
        QByteArray accept = "*/*";  // the Accept field sent
    };
    using Done = std::function<void(HttpAnswer)>;

    explicit HttpRequest(Limits limits);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Starts a GET of url. `done` is called once, from the event loop, never from inside Start;
    // it may start the next request.
    void Start(const QUrl& url, Done done);
    // Makes a GET of url and returns its answer; the event loop runs meanwhile. An address that
    // is not a web address is answered at once. An object that waits is used for nothing else
    // meanwhile: a request made while another waits takes an object of its own.
    HttpAnswer Wait(const QUrl& url);
    // Ends the request that runs, without an answer.
    void Abort();

  private:
    class Run;  // the state of one request

    Limits limits_;
    std::unique_ptr<Run> run_;
    Done done_;
    quint64 serial_ = 0;  // counts the requests started and ended: an answer ended gives nothing
    QObject context_;     // the answer's delivery goes with this object
};

}  // namespace quotelark
