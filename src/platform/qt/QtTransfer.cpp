#include "platform/qt/QtTransfer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "common/WireUrl.h"
#include "platform/qt/QtDiagnostics.h"

namespace quotelark {

namespace {

// How much of a body Qt may hold before the transfer has taken it. Qt's network thread stops
// reading from the connection while this much waits, so a server sending faster than the body
// is taken cannot fill memory.
constexpr qint64 kReadBufferBytes = 64 * 1024;

bool IsWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

// An answer with an HTTP error status still has a body, and the callers use whatever body
// comes back. Failures of the transfer itself (no answer, a broken or aborted one) have none.
bool AnswerArrived(const QNetworkReply& reply) {
    const auto error = reply.error();
    if (error == QNetworkReply::NoError) return true;
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
    const int code = static_cast<int>(error);
    const bool contentError = code >= 201 && code <= 299;
    const bool serverError = code >= 401 && code <= 499;
    return contentError || serverError || error == QNetworkReply::ProtocolInvalidOperationError;
}

// Why a request that got no usable answer failed: a connection closed or reset before the
// answer was complete, or one that could not be made at all.
QString NetworkReason(const QNetworkReply& reply, int status) {
    const bool cut = reply.error() == QNetworkReply::RemoteHostClosedError || status != 0;
    return (cut ? QStringLiteral("reset: ") : QStringLiteral("connection: ")) + reply.errorString();
}

QString Address(const QUrl& url) { return QString::fromUtf8(url.toEncoded()); }

}  // namespace

QtTransfer::QtTransfer(std::chrono::milliseconds timeout, qint64 bodyCap)
    : timeout_(timeout), bodyCap_(bodyCap) {
    // Redirects are followed here, hop by hop, each one checked and made as a fresh request.
    manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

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
    QNetworkReply* reply = nullptr;
    // Replies left behind by redirects. Each is out of its own signals once the wait has ended,
    // and goes then.
    std::vector<std::unique_ptr<QNetworkReply>> earlier;
    // The body as it came, piece by piece: a growing array would be copied as it grew, holding
    // two copies near the cap. The pieces are joined once the answer is complete.
    std::vector<QByteArray> pieces;
    qint64 bodySize = 0;
    qint64 received = 0;    // bytes of the current answer's body, those beyond the cap included
    int status = 0;         // the current answer's HTTP status; 0 before its head has come
    QString failure;        // why the request failed; empty while it has not
    bool complete = false;  // a whole answer came: nothing that comes after it is a failure
    int redirects = 0;
    // The reply is aborted once the wait has ended, never from inside one of its own signals.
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
    // Takes what has come of an answer's body; false when the body has gone past the cap, and
    // the request has failed.
    auto take = [&](QNetworkReply* answer) {
        QByteArray piece = answer->readAll();
        // readAll leaves room for a further read in the array it returns, often as much again
        // as it read: kept as it comes, the body would hold about twice the bytes it counts.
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
    // Each handler is given the reply it belongs to, never the variable that a redirect sets
    // to the next one.
    auto onFinished = [&](QNetworkReply* answer) {
        if (!failure.isEmpty()) return;
        status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant target = answer->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (status >= 300 && status < 400 && target.isValid()) {
            const QUrl next = answer->url().resolved(target.toUrl());
            if (++redirects > kMaxRedirects) {
                fail(QStringLiteral("refused redirect: more than %1 redirects").arg(kMaxRedirects));
                return;
            }
            if (!next.isValid() || !IsWebScheme(next)) {
                fail(QStringLiteral("refused redirect: to %1, not an http or https address")
                         .arg(next.toString()));
                return;
            }
            answer->disconnect(&loop);
            earlier.emplace_back(answer);
            reply = nullptr;
            url = next;
            start();
            return;
        }
        if (!take(answer)) return;
        if (!AnswerArrived(*answer)) {
            fail(NetworkReason(*answer, status));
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
        QNetworkRequest request(url);
        // The body is asked for as it stands. Offered compression, a server may squeeze the few
        // kilobytes of a quote page at its highest setting, which costs it far more time than
        // the bytes would take to arrive; charts are GIF pictures, compressed already.
        request.setRawHeader("Accept-Encoding", "identity");
        QNetworkReply* answer = manager_.get(request);
        reply = answer;
        answer->setReadBufferSize(kReadBufferBytes);
        QObject::connect(answer, &QNetworkReply::readyRead, &loop, [&, answer] {
            if (failure.isEmpty()) take(answer);
        });
        QObject::connect(answer, &QNetworkReply::metaDataChanged, &loop, [&, answer] {
            if (!failure.isEmpty()) return;
            status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QVariant length = answer->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > bodyCap_) {
                fail(capReason(length.toLongLong(), "an announced length"));
            }
        });
        QObject::connect(answer, &QNetworkReply::finished, &loop,
                         [&, answer] { onFinished(answer); });
    };

    // The limit holds for the whole request, redirects included, however slowly bytes come.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        fail(QStringLiteral("time limit: no complete answer within %1 ms").arg(timeout_.count()));
    });
    deadline.start(timeout_);
    start();
    loop.exec();
    deadline.stop();
    // Out of the replies' own signals by now: they can go at once, before the next request.
    if (reply != nullptr) {
        reply->disconnect(&loop);
        if (!failure.isEmpty()) reply->abort();
        delete reply;
    }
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
