#include "platform/qt/QtTransfer.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "quotes/WireUrl.h"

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
    manager_.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

std::optional<QByteArray> QtTransfer::Fetch(const std::string& address) {
    const std::string wire = WireUrl(address);
    const QUrl url =
        QUrl::fromEncoded(QByteArray(wire.data(), qsizetype(wire.size())), QUrl::StrictMode);
    if (!url.isValid() || !IsWebScheme(url)) return std::nullopt;

    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(static_cast<int>(timeout_.count()));
    QNetworkReply* reply = manager_.get(request);

    QByteArray body;
    bool failed = false;
    QEventLoop loop;
    auto fail = [&] {
        failed = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
        if (IsWebScheme(target)) {
            emit reply->redirectAllowed();
        } else {
            fail();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > bodyCap_) fail();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > bodyCap_) fail();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, fail);
    deadline.start(timeout_);

    if (!reply->isFinished()) loop.exec();
    deadline.stop();
    if (!failed) body += reply->readAll();
    const bool ok = !failed && AnswerArrived(*reply) && body.size() <= bodyCap_;
    reply->disconnect(&loop);
    reply->deleteLater();
    if (!ok) return std::nullopt;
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
