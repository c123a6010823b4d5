#include "platform/qt/QtTransfer.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "common/WireUrl.h"

namespace quotelark {

namespace {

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

}  // namespace

QtTransfer::QtTransfer(std::chrono::milliseconds timeout, qint64 bodyCap)
    : timeout_(timeout), bodyCap_(bodyCap) {
    // Redirects are followed here, hop by hop, each one checked and made as a fresh request.
    manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

std::optional<QByteArray> QtTransfer::Fetch(const std::string& address) {
    const std::string wire = WireUrl(address);
    QUrl url = QUrl::fromEncoded(QByteArray(wire.data(), qsizetype(wire.size())), QUrl::StrictMode);
    if (!url.isValid() || !IsWebScheme(url)) return std::nullopt;

    QEventLoop loop;
    QNetworkReply* reply = nullptr;
    QByteArray body;
    bool failed = false;
    int redirects = 0;
    auto fail = [&] {
        failed = true;
        if (reply != nullptr) reply->abort();
        loop.quit();
    };
    std::function<void()> start;
    auto onFinished = [&] {
        if (failed) return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (status >= 300 && status < 400 && target.isValid()) {
            const QUrl next = reply->url().resolved(target.toUrl());
            if (++redirects > kMaxRedirects || !next.isValid() || !IsWebScheme(next)) {
                fail();
                return;
            }
            url = next;
            reply->deleteLater();
            start();
            return;
        }
        body += reply->readAll();
        if (body.size() > bodyCap_ || !AnswerArrived(*reply)) failed = true;
        loop.quit();
    };
    start = [&] {
        body.clear();
        QNetworkRequest request(url);
        // The body is asked for as it stands. Offered compression, a server may squeeze the few
        // kilobytes of a quote page at its highest setting, which costs it far more time than
        // the bytes would take to arrive; charts are GIF pictures, compressed already.
        request.setRawHeader("Accept-Encoding", "identity");
        reply = manager_.get(request);
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            body += reply->readAll();
            if (body.size() > bodyCap_) fail();
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > bodyCap_) fail();
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, onFinished);
    };

    // The limit holds for the whole request, redirects included, however slowly bytes come.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, fail);
    deadline.start(timeout_);
    start();
    loop.exec();
    deadline.stop();
    reply->disconnect(&loop);
    // Out of the reply's own signals by now: it can go at once, before the next request.
    delete reply;
    if (failed) return std::nullopt;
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
