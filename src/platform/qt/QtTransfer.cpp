#include "platform/qt/QtTransfer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/WireUrl.h"
#include "platform/qt/QtDiagnostics.h"

namespace quotelark {

namespace {

// How much of an answer the connection's socket may hold before the transfer has taken it. The
// socket stops reading from the system once this much waits, and only this thread reads it, so a
// server sending faster than the body is taken cannot fill memory whatever the scheduling.
constexpr qint64 kReadBufferBytes = 64 * 1024;
// An answer's head (status line and header fields) and one line of a chunked body's framing may
// be no longer than these.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qsizetype kMaxFramingLineBytes = 1024;

bool IsWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

QString Address(const QUrl& url) { return QString::fromUtf8(url.toEncoded()); }

// The head of an answer, as far as the transfer uses it.
struct Head {
    int status = 0;
    qint64 length = -1;  // the announced Content-Length; -1 when none
    bool chunked = false;
    QByteArray location;  // the Location field, empty when none
};

// Reads a head ("HTTP/1.x NNN reason" and the header fields, without the empty line that ends
// it). Nothing when it is not an HTTP answer's head.
std::optional<Head> ParseHead(const QByteArray& text) {
    const QList<QByteArray> lines = text.split('\n');
    const QByteArray statusLine = lines.value(0).trimmed();
    const QList<QByteArray> words = statusLine.split(' ');
    if (words.size() < 2 || !words[0].startsWith("HTTP/1.") || words[1].size() != 3) {
        return std::nullopt;
    }
    bool ok = false;
    Head head;
    head.status = words[1].toInt(&ok);
    if (!ok || head.status < 100) return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            if (line.isEmpty()) continue;
            return std::nullopt;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            const qint64 length = value.toLongLong(&ok);
            if (!ok || length < 0 || (head.length >= 0 && head.length != length)) {
                return std::nullopt;
            }
            head.length = length;
        } else if (name == "transfer-encoding") {
            head.chunked = value.toLower().split(',').constLast().trimmed() == "chunked";
        } else if (name == "location") {
            head.location = value;
        }
    }
    return head;
}

// One GET over a connection of its own, read as it comes on the calling thread. It tells what
// happens through the handlers below; after `failed` or `complete` it says nothing more.
class Exchange {
  public:
    // The head has come; false when the request has failed on it.
    std::function<bool(const Head&)> onHead;
    // A piece of the body has come; false when the request has failed on it.
    std::function<bool(QByteArray)> onBody;
    // The whole answer has come.
    std::function<void()> onComplete;
    // The request failed: whether the connection broke after it was made, and what the socket
    // or the framing says.
    std::function<void(bool cut, const QString& detail)> onFailed;

    explicit Exchange(const QUrl& url) : url_(url), secure_(url.scheme().toLower() == "https") {
        if (secure_) {
            auto tls = std::make_unique<QSslSocket>();
            QObject::connect(tls.get(), &QSslSocket::encrypted, [this] { SendRequest(); });
            socket_ = std::move(tls);
        } else {
            socket_ = std::make_unique<QTcpSocket>();
            QObject::connect(socket_.get(), &QAbstractSocket::connected, [this] { SendRequest(); });
        }
        // Set before the connection is made: from its first byte on, the answer waits in a
        // buffer of this size until this thread takes it.
        socket_->setReadBufferSize(kReadBufferBytes);
        QObject::connect(socket_.get(), &QAbstractSocket::readyRead, [this] { Read(); });
        QObject::connect(socket_.get(), &QAbstractSocket::errorOccurred,
                         [this](QAbstractSocket::SocketError error) { Broken(error); });
        QObject::connect(socket_.get(), &QAbstractSocket::disconnected,
                         [this] { Broken(QAbstractSocket::RemoteHostClosedError); });
    }
    // Makes the connection and sends the request; the handlers are set by then.
    void Start() {
        if (secure_) {
            static_cast<QSslSocket*>(socket_.get())
                ->connectToHostEncrypted(url_.host(), quint16(url_.port(443)));
        } else {
            socket_->connectToHost(url_.host(), quint16(url_.port(80)));
        }
    }
    ~Exchange() {
        done_ = true;
        socket_->disconnect();
        socket_->abort();
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Ends the exchange without another word from it.
    void Stop() {
        done_ = true;
        socket_->abort();
    }

  private:
    enum class Stage { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClosed };

    void SendRequest() {
        QByteArray target =
            url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!target.startsWith('/')) target.prepend('/');
        // The body is asked for as it stands. Offered compression, a server may squeeze the few
        // kilobytes of a quote page at its highest setting, which costs it far more time than
        // the bytes would take to arrive; charts are GIF pictures, compressed already.
        socket_->write("GET " + target + " HTTP/1.1\r\nHost: " +
                       url_.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toLatin1() +
                       "\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\n"
                       "Accept-Encoding: identity\r\nConnection: close\r\n\r\n");
    }

    void Read() {
        while (!done_ && socket_->bytesAvailable() > 0) {
            pending_ += socket_->read(kReadBufferBytes);
            if (!Parse()) return;
        }
    }

    // Takes what it can of the bytes that have come; false once the exchange has ended.
    bool Parse() {
        while (!done_) {
            switch (stage_) {
                case Stage::Head: {
                    const qsizetype end = pending_.indexOf("\r\n\r\n");
                    if (end < 0) {
                        if (pending_.size() > kMaxHeadBytes) return Fail(true, "an overlong head");
                        return true;
                    }
                    const std::optional<Head> head = ParseHead(pending_.left(end));
                    pending_.remove(0, end + 4);
                    if (!head) return Fail(true, "not an HTTP answer");
                    if (head->status < 200) break;  // an interim answer; the real one follows
                    answered_ = true;
                    if (!onHead(*head)) {
                        Stop();
                        return false;
                    }
                    remaining_ = head->length;
                    if (head->status == 204 || head->status == 304 || head->length == 0) {
                        return Complete();
                    }
                    stage_ = head->chunked      ? Stage::ChunkSize
                             : head->length > 0 ? Stage::Length
                                                : Stage::UntilClosed;
                    break;
                }
                case Stage::Length:
                case Stage::ChunkData:
                case Stage::UntilClosed: {
                    if (pending_.isEmpty()) return true;
                    const qsizetype size =
                        stage_ == Stage::UntilClosed
                            ? pending_.size()
                            : qsizetype(qMin<qint64>(remaining_, pending_.size()));
                    QByteArray piece;
                    if (size == pending_.size()) {
                        piece = std::exchange(pending_, QByteArray());
                    } else {
                        piece = pending_.left(size);
                        pending_.remove(0, size);
                    }
                    if (!onBody(std::move(piece))) {
                        Stop();
                        return false;
                    }
                    if (stage_ == Stage::UntilClosed) break;
                    remaining_ -= size;
                    if (remaining_ > 0) break;
                    if (stage_ == Stage::Length) return Complete();
                    stage_ = Stage::ChunkEnd;
                    break;
                }
                case Stage::ChunkSize:
                case Stage::ChunkEnd:
                case Stage::Trailer: {
                    const qsizetype end = pending_.indexOf("\r\n");
                    if (end < 0) {
                        if (pending_.size() > kMaxFramingLineBytes) {
                            return Fail(true, "an overlong line in a chunked body");
                        }
                        return true;
                    }
                    const QByteArray line = pending_.left(end);
                    pending_.remove(0, end + 2);
                    if (stage_ == Stage::ChunkEnd) {
                        if (!line.isEmpty()) return Fail(true, "a chunk longer than announced");
                        stage_ = Stage::ChunkSize;
                    } else if (stage_ == Stage::Trailer) {
                        if (line.isEmpty()) return Complete();
                    } else {
                        bool ok = false;
                        const qsizetype extension = line.indexOf(';');
                        const QByteArray digits =
                            (extension < 0 ? line : line.left(extension)).trimmed();
                        remaining_ = digits.toLongLong(&ok, 16);
                        if (!ok || digits.isEmpty() || remaining_ < 0) {
                            return Fail(true, "a chunk of no readable size");
                        }
                        stage_ = remaining_ == 0 ? Stage::Trailer : Stage::ChunkData;
                    }
                    break;
                }
            }
        }
        return false;
    }

    void Broken(QAbstractSocket::SocketError error) {
        if (done_) return;
        // What the system had already handed over is read first: it may complete the answer.
        Read();
        if (done_) return;
        if (error == QAbstractSocket::RemoteHostClosedError && stage_ == Stage::UntilClosed) {
            Complete();
            return;
        }
        const bool cut = error == QAbstractSocket::RemoteHostClosedError || answered_;
        Fail(cut, socket_->errorString());
    }

    bool Complete() {
        done_ = true;
        onComplete();
        return false;
    }
    bool Fail(bool cut, const QString& detail) {
        done_ = true;
        onFailed(cut, detail);
        return false;
    }

    QUrl url_;
    bool secure_;
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray pending_;  // bytes read from the socket and not yet taken apart
    Stage stage_ = Stage::Head;
    qint64 remaining_ = 0;  // bytes of the body or of the current chunk still to come
    bool answered_ = false;
    bool done_ = false;
};

}  // namespace

QtTransfer::QtTransfer(std::chrono::milliseconds timeout, qint64 bodyCap)
    : timeout_(timeout), bodyCap_(bodyCap) {}

std::optional<QByteArray> QtTransfer::Fetch(const std::string& address) {
    QElapsedTimer elapsed;
    elapsed.start();
    const std::string wire = WireUrl(address);
    QUrl url = QUrl::fromEncoded(QByteArray(wire.data(), qsizetype(wire.size())), QUrl::StrictMode);
    if (!url.isValid() || !IsWebScheme(url)) {
        qCWarning(lcTransfer).noquote()
            << QStringLiteral(
                   "GET %1 failed: bad scheme: not an http or https address with a "
                   "host; no HTTP status, 0 bytes received, %2 ms")
                   .arg(QString::fromStdString(wire))
                   .arg(elapsed.elapsed());
        return std::nullopt;
    }

    QEventLoop loop;
    std::unique_ptr<Exchange> exchange;
    // Exchanges left behind by redirects. Each may be inside its own handlers when it is
    // replaced, and goes once the wait has ended.
    std::vector<std::unique_ptr<Exchange>> earlier;
    // The body as it came, piece by piece: a growing array would be copied as it grew, holding
    // two copies near the cap. The pieces are joined once the answer is complete.
    std::vector<QByteArray> pieces;
    qint64 bodySize = 0;
    qint64 received = 0;    // bytes of the current answer's body, those beyond the cap included
    int status = 0;         // the current answer's HTTP status; 0 before its head has come
    QByteArray location;    // the current answer's Location field
    QString failure;        // why the request failed; empty while it has not
    bool complete = false;  // a whole answer came: nothing that comes after it is a failure
    int redirects = 0;
    // The time limit may fall due in the same pass of the loop as the answer's end: the first
    // of the two decides.
    auto fail = [&](const QString& reason) {
        if (complete || !failure.isEmpty()) return;
        failure = reason;
        loop.quit();
    };
    auto capReason = [&](qint64 size, const char* what) {
        return QStringLiteral("cap: %1 of %2 bytes exceeds the cap of %3 bytes")
            .arg(QLatin1String(what))
            .arg(size)
            .arg(bodyCap_);
    };
    // Takes a piece of an answer's body; false when the body has gone past the cap, and the
    // request has failed.
    auto take = [&](QByteArray piece) {
        piece.squeeze();
        received += piece.size();
        if (bodySize + piece.size() > bodyCap_) {
            fail(capReason(bodySize + piece.size(), "a body"));
            return false;
        }
        bodySize += piece.size();
        pieces.push_back(std::move(piece));
        return true;
    };
    std::function<void()> start;
    auto onComplete = [&] {
        if (!failure.isEmpty()) return;
        if (status >= 300 && status < 400 && !location.isEmpty()) {
            const QUrl next = url.resolved(QUrl::fromEncoded(location));
            if (++redirects > kMaxRedirects) {
                fail(QStringLiteral("refused redirect: more than %1 redirects").arg(kMaxRedirects));
                return;
            }
            if (!next.isValid() || !IsWebScheme(next)) {
                fail(QStringLiteral("refused redirect: to %1, not an http or https address")
                         .arg(next.toString()));
                return;
            }
            url = next;
            start();
            return;
        }
        complete = true;
        loop.quit();
    };
    start = [&] {
        pieces.clear();
        bodySize = 0;
        received = 0;
        status = 0;
        location.clear();
        if (exchange) earlier.push_back(std::move(exchange));
        exchange = std::make_unique<Exchange>(url);
        exchange->onHead = [&](const Head& head) {
            if (!failure.isEmpty()) return false;
            status = head.status;
            location = head.location;
            if (head.length > bodyCap_) {
                fail(capReason(head.length, "an announced length"));
                return false;
            }
            return true;
        };
        exchange->onBody = [&](QByteArray piece) {
            return failure.isEmpty() && take(std::move(piece));
        };
        exchange->onComplete = onComplete;
        exchange->onFailed = [&](bool cut, const QString& detail) {
            fail((cut ? QStringLiteral("reset: ") : QStringLiteral("connection: ")) + detail);
        };
        exchange->Start();
    };

    // The limit holds for the whole request, redirects included, however slowly bytes come.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        fail(QStringLiteral("time limit: no complete answer within %1 ms").arg(timeout_.count()));
    });
    deadline.start(timeout_);
    start();
    if (failure.isEmpty() && !complete) loop.exec();
    deadline.stop();
    // Out of the exchanges' own handlers by now: they can go at once, before the next request.
    if (exchange) exchange->Stop();
    exchange.reset();
    earlier.clear();

    const QString hop = Address(url);
    const QString from =
        redirects > 0 ? QStringLiteral(" (redirected from %1)").arg(QString::fromStdString(wire))
                      : QString();
    const QString statusText =
        status != 0 ? QStringLiteral("HTTP %1").arg(status) : QStringLiteral("no HTTP status");
    const QString figures = QStringLiteral("%1, %2 bytes received, %3 ms")
                                .arg(statusText)
                                .arg(received)
                                .arg(elapsed.elapsed());
    if (!failure.isEmpty()) {
        qCWarning(lcTransfer).noquote()
            << QStringLiteral("GET %1%2 failed: %3; %4").arg(hop, from, failure, figures);
        return std::nullopt;
    }
    QByteArray body;
    if (pieces.size() == 1) {
        body = std::move(pieces.front());
    } else {
        body.reserve(bodySize);
        for (QByteArray& piece : pieces) {
            body += piece;
            piece = QByteArray();
        }
    }
    if (status >= 400) {
        // The body is used all the same; the line tells why it may not be the page asked for.
        qCWarning(lcTransfer).noquote()
            << QStringLiteral(
                   "GET %1%2 failed: HTTP status: the server answered with an error "
                   "page; %3")
                   .arg(hop, from, figures);
    } else {
        qCDebug(lcTransfer).noquote() << QStringLiteral("GET %1%2: %3").arg(hop, from, figures);
    }
    return body;
}

std::string QtTransfer::FetchText(const std::string& url) {
    const auto body = Fetch(url);
    if (!body) return {};
    return body->toStdString();
}

std::vector<std::uint8_t> QtTransfer::FetchBytes(const std::string& url) {
    const auto body = Fetch(url);
    if (!body) return {};
    return std::vector<std::uint8_t>(body->begin(), body->end());
}

}  // namespace quotelark
