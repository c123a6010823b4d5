// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scripted HTTP server on 127.0.0.1 for transfer tests. It runs on the test's own thread:
// the transfer's wait lets its events run. Each request's raw request line is recorded, and
// the handler registered for the longest matching path prefix answers it.
#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quotelark::testing {

// Accepts connections through Qt's signals, gathers each request's head until its blank line, then
// records the first line and passes it with the socket to a handler, or answers 404. Handlers
// write to the socket themselves, and the static helpers build ready ones for whole answers and
// redirects. Nothing moves unless the thread's event loop runs, and handlers should be registered
// before the request that needs them arrives.
class LoopbackHttpServer {
  public:
    using Handler = std::function<void(QTcpSocket& socket, const QByteArray& requestLine)>;

    LoopbackHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { Accept(); });
    }

    QByteArray Base() const {
        return "http://127.0.0.1:" + QByteArray::number(server_.serverPort());
    }
    std::string Url(const char* path) const { return (Base() + path).toStdString(); }
    // Registering the same prefix again replaces its handler.
    void On(const QByteArray& prefix, Handler handler) { handlers_[prefix] = std::move(handler); }
    const std::vector<QByteArray>& RequestLines() const { return requestLines_; }

    static QByteArray Response(const QByteArray& body, const QByteArray& status = "200 OK",
                               const QByteArray& headers = {}) {
        // The blank line that ends the head follows the extra headers directly, so each of them
        // must bring its own "\r\n", as the one in Redirect does.
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    }
    static Handler Answer(const QByteArray& body, const QByteArray& status = "200 OK",
                          const QByteArray& headers = {}) {
        // Captures copies, since the handler runs long after the arguments are gone.
        return [=](QTcpSocket& socket, const QByteArray&) {
            socket.write(Response(body, status, headers));
            socket.disconnectFromHost();
        };
    }
    static Handler Redirect(const QByteArray& location) {
        return Answer("moved", "302 Found", "Location: " + location + "\r\n");
    }
    // Sends the head and then one byte of a 900-byte body every interval.
    Handler Dribble(int intervalMs) {
        return [this, intervalMs](QTcpSocket& socket, const QByteArray&) {
            socket.write("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n");
            auto timer = std::make_shared<QTimer>();
            // The socket as context ends the connection when it is deleted, so the captured
            // reference is not used after that.
            QObject::connect(timer.get(), &QTimer::timeout, &socket, [&socket] {
                if (socket.state() == QAbstractSocket::ConnectedState) socket.write("x");
            });
            timer->start(intervalMs);
            // Keeps the timer alive after the handler returns; without this it would be destroyed
            // at once and no byte would follow. At 100 ms a tick the whole body would take 90
            // seconds.
            timers_.push_back(timer);
        };
    }

  private:
    void Accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                // Once the head is complete, later data is ignored, so a connection gets one
                // answer.
                if (buffer->contains("\r\n\r\n")) return;
                *buffer += socket->readAll();
                // A head may arrive in pieces; the shared buffer keeps them between signals.
                if (!buffer->contains("\r\n\r\n")) return;
                const QByteArray line = buffer->left(buffer->indexOf("\r\n"));
                requestLines_.push_back(line);
                Dispatch(*socket, line);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Dispatch(QTcpSocket& socket, const QByteArray& line) {
        // "GET /a?x=1 HTTP/1.1" gives "/a?x=1"; a line without a space gives an empty target.
        const QByteArray target = line.split(' ').value(1);
        const Handler* best = nullptr;
        // Starts below zero so that an empty prefix, of length 0, can still match as a catch-all.
        // For "/a/b/c", "/a" (2) gives way to "/a/b" (4).
        qsizetype bestLength = -1;
        for (const auto& [prefix, handler] : handlers_) {
            if (target.startsWith(prefix) && prefix.size() > bestLength) {
                best = &handler;
                bestLength = prefix.size();
            }
        }
        if (best != nullptr) {
            (*best)(socket, line);
        } else {
            socket.write(Response("no such page", "404 Not Found"));
            socket.disconnectFromHost();
        }
    }

    QTcpServer server_;
    std::map<QByteArray, Handler> handlers_;
    std::vector<QByteArray> requestLines_;
    std::vector<std::shared_ptr<QTimer>> timers_;
};

}  // namespace quotelark::testing
