// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/HttpRequest.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <optional>
#include <utility>

#include "platform/qt/WebAddress.h"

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

// The head of an answer, as far as the transfer uses it.
struct Head {
    int status = 0;
    qint64 length = -1;  // the announced Content-Length; -1 when none
    bool chunked = false;
    QByteArray location;                         // the Location field, empty when none
    std::vector<ResponseHeaders::Field> fields;  // every field, in the order they came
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
        const QByteArray sentName = line.left(colon).trimmed();
        const QByteArray name = sentName.toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        head.fields.emplace_back(sentName.toStdString(), value.toStdString());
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

// Why no connection came about, by what the socket says.
TransferFailure FailureBeforeAnswer(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return TransferFailure::Refused;
        case QAbstractSocket::HostNotFoundError:
            return TransferFailure::UnknownHost;
        default:
            return TransferFailure::ConnectionFailed;
    }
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
    // The request failed: why, whether the connection broke after it was made, and what the
    // socket or the framing says.
    std::function<void(TransferFailure failure, bool cut, const QString& detail)> onFailed;

    Exchange(const QUrl& url, QByteArray accept)
        : url_(url), accept_(std::move(accept)), secure_(url.scheme().toLower() == "https") {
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
                       "\r\nUser-Agent: Mozilla/5.0\r\nAccept: " + accept_ +
                       "\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n");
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
                        if (pending_.size() > kMaxHeadBytes)
                            return Fail(TransferFailure::BadAnswer, true, "an overlong head");
                        return true;
                    }
                    const std::optional<Head> head = ParseHead(pending_.left(end));
                    pending_.remove(0, end + 4);
                    if (!head) return Fail(TransferFailure::BadAnswer, true, "not an HTTP answer");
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
                            return Fail(TransferFailure::BadAnswer, true,
                                        "an overlong line in a chunked body");
                        }
                        return true;
                    }
                    const QByteArray line = pending_.left(end);
                    pending_.remove(0, end + 2);
                    if (stage_ == Stage::ChunkEnd) {
                        if (!line.isEmpty())
                            return Fail(TransferFailure::BadAnswer, true,
                                        "a chunk longer than announced");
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
                            return Fail(TransferFailure::BadAnswer, true,
                                        "a chunk of no readable size");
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
        Fail(cut ? TransferFailure::Cut : FailureBeforeAnswer(error), cut, socket_->errorString());
    }

    bool Complete() {
        done_ = true;
        onComplete();
        return false;
    }
    bool Fail(TransferFailure failure, bool cut, const QString& detail) {
        done_ = true;
        onFailed(failure, cut, detail);
        return false;
    }

    QUrl url_;
    QByteArray accept_;
    bool secure_;
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray pending_;  // bytes read from the socket and not yet taken apart
    Stage stage_ = Stage::Head;
    qint64 remaining_ = 0;  // bytes of the body or of the current chunk still to come
    bool answered_ = false;
    bool done_ = false;
};

// The answer to an address that is not a web address: nothing is sent.
HttpAnswer NotAWebAddress(const QUrl& url) {
    HttpAnswer answer;
    answer.failure = TransferFailure::BadScheme;
    answer.reason = QStringLiteral("bad scheme: not an http or https address with a host");
    answer.url = url;
    return answer;
}

}  // namespace

// One request: its exchanges (one per redirect), the body as it comes, the cap and the time
// limit. It tells its owner once, through `settled`, when its answer is known; the answer is
// then taken out of its own handlers.
class HttpRequest::Run {
  public:
    Run(const Limits& limits, const QUrl& url, std::function<void()> settled)
        : limits_(limits), url_(url), settled_(std::move(settled)) {
        elapsed_.start();
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, [this] {
            Fail(TransferFailure::TimedOut,
                 QStringLiteral("time limit: no complete answer within %1 ms")
                     .arg(limits_.timeout.count()));
        });
    }
    ~Run() { Stop(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void Begin() {
        // The limit holds for the whole request, redirects included, however slowly bytes come.
        deadline_.start(limits_.timeout);
        StartExchange();
    }

    // Ends the exchanges; to be called outside their handlers.
    void Stop() {
        deadline_.stop();
        if (exchange_) exchange_->Stop();
        exchange_.reset();
        earlier_.clear();
    }

    HttpAnswer TakeAnswer() {
        Stop();
        HttpAnswer answer;
        answer.failure = failure_;
        answer.status = status_;
        answer.headers = ResponseHeaders(std::move(fields_));
        answer.reason = reason_;
        answer.url = url_;
        answer.redirects = redirects_;
        answer.received = received_;
        answer.elapsedMs = elapsed_.elapsed();
        if (failure_ != TransferFailure::None && failure_ != TransferFailure::HttpStatus) {
            return answer;
        }
        // The body as it came, piece by piece: a growing array would be copied as it grew,
        // holding two copies near the cap. The pieces are joined once the answer is complete.
        if (pieces_.size() == 1) {
            answer.body = std::move(pieces_.front());
        } else {
            answer.body.reserve(bodySize_);
            for (QByteArray& piece : pieces_) {
                answer.body += piece;
                piece = QByteArray();
            }
        }
        pieces_.clear();
        return answer;
    }

  private:
    void StartExchange() {
        pieces_.clear();
        bodySize_ = 0;
        received_ = 0;
        status_ = 0;
        location_.clear();
        fields_.clear();
        // The exchange before may be inside its own handlers: it goes with the request.
        if (exchange_) earlier_.push_back(std::move(exchange_));
        exchange_ = std::make_unique<Exchange>(url_, limits_.accept);
        exchange_->onHead = [this](const Head& head) {
            if (settled()) return false;
            status_ = head.status;
            location_ = head.location;
            fields_ = head.fields;
            if (head.length > limits_.bodyCap) {
                Fail(TransferFailure::OverCap, CapReason(head.length, "an announced length"));
                return false;
            }
            return true;
        };
        exchange_->onBody = [this](QByteArray piece) {
            return !settled() && Take(std::move(piece));
        };
        exchange_->onComplete = [this] { Completed(); };
        exchange_->onFailed = [this](TransferFailure failure, bool cut, const QString& detail) {
            Fail(failure,
                 (cut ? QStringLiteral("reset: ") : QStringLiteral("connection: ")) + detail);
        };
        exchange_->Start();
    }

    QString CapReason(qint64 size, const char* what) const {
        return QStringLiteral("cap: %1 of %2 bytes exceeds the cap of %3 bytes")
            .arg(QLatin1String(what))
            .arg(size)
            .arg(limits_.bodyCap);
    }

    // Takes a piece of an answer's body; false when the body has gone past the cap, and the
    // request has failed.
    bool Take(QByteArray piece) {
        piece.squeeze();
        received_ += piece.size();
        if (bodySize_ + piece.size() > limits_.bodyCap) {
            Fail(TransferFailure::OverCap, CapReason(bodySize_ + piece.size(), "a body"));
            return false;
        }
        bodySize_ += piece.size();
        pieces_.push_back(std::move(piece));
        return true;
    }

    void Completed() {
        if (settled()) return;
        if (status_ >= 300 && status_ < 400 && !location_.isEmpty()) {
            const QUrl next = url_.resolved(QUrl::fromEncoded(location_));
            if (++redirects_ > limits_.maxRedirects) {
                Fail(TransferFailure::RefusedRedirect,
                     QStringLiteral("refused redirect: more than %1 redirects")
                         .arg(limits_.maxRedirects));
                return;
            }
            if (!IsWebAddress(next)) {
                Fail(TransferFailure::RefusedRedirect,
                     QStringLiteral("refused redirect: to %1, not an http or https address")
                         .arg(next.toString()));
                return;
            }
            url_ = next;
            StartExchange();
            return;
        }
        complete_ = true;
        if (status_ >= 400) {
            failure_ = TransferFailure::HttpStatus;
            reason_ = QStringLiteral("HTTP status: the server answered with an error page");
        }
        Settle();
    }

    // The time limit may fall due in the same pass of the loop as the answer's end: the first
    // of the two decides.
    void Fail(TransferFailure failure, const QString& reason) {
        if (settled()) return;
        failure_ = failure;
        reason_ = reason;
        pieces_.clear();
        Settle();
    }

    bool settled() const { return complete_ || failure_ != TransferFailure::None; }

    void Settle() {
        deadline_.stop();
        settled_();
    }

    Limits limits_;
    QUrl url_;
    std::function<void()> settled_;
    QElapsedTimer elapsed_;
    QTimer deadline_;
    std::unique_ptr<Exchange> exchange_;
    // Exchanges left behind by redirects. Each may be inside its own handlers when it is
    // replaced, and goes with the request.
    std::vector<std::unique_ptr<Exchange>> earlier_;
    std::vector<QByteArray> pieces_;
    qint64 bodySize_ = 0;
    qint64 received_ = 0;  // bytes of the current answer's body, those beyond the cap included
    int status_ = 0;       // the current answer's HTTP status; 0 before its head has come
    QByteArray location_;  // the current answer's Location field
    std::vector<ResponseHeaders::Field> fields_;  // the current answer's header fields
    TransferFailure failure_ = TransferFailure::None;
    QString reason_;         // why the request failed; empty while it has not
    bool complete_ = false;  // a whole answer came: nothing that comes after it is a failure
    int redirects_ = 0;
};

HttpRequest::HttpRequest(Limits limits) : limits_(std::move(limits)) {}

HttpRequest::~HttpRequest() { Abort(); }

void HttpRequest::Abort() {
    ++serial_;
    done_ = nullptr;
    run_.reset();
}

void HttpRequest::Start(const QUrl& url, Done done) {
    Abort();
    done_ = std::move(done);
    const quint64 serial = serial_;
    // The answer is given from the event loop, out of the exchanges' handlers, and only if no
    // other request has come since.
    auto deliver = [this, serial](std::optional<HttpAnswer> refused) {
        if (serial != serial_) return;
        HttpAnswer answer = refused ? std::move(*refused) : run_->TakeAnswer();
        Done finished = std::move(done_);
        Abort();
        finished(std::move(answer));
    };
    if (!IsWebAddress(url)) {
        QMetaObject::invokeMethod(
            &context_, [deliver, url] { deliver(NotAWebAddress(url)); }, Qt::QueuedConnection);
        return;
    }
    run_ = std::make_unique<Run>(limits_, url, [this, deliver] {
        QMetaObject::invokeMethod(
            &context_, [deliver] { deliver(std::nullopt); }, Qt::QueuedConnection);
    });
    run_->Begin();
}

HttpAnswer HttpRequest::Wait(const QUrl& url) {
    if (!IsWebAddress(url)) return NotAWebAddress(url);
    std::optional<HttpAnswer> answer;
    QEventLoop loop;
    Start(url, [&](HttpAnswer given) {
        answer = std::move(given);
        loop.quit();
    });
    if (!answer) loop.exec();
    return std::move(*answer);
}

}  // namespace quotelark
