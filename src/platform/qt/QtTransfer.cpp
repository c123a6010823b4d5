// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtTransfer.h"

#include <utility>

#include "common/WireUrl.h"
#include "platform/qt/QtDiagnostics.h"

namespace quotelark {

namespace {

QString Address(const QUrl& url) { return QString::fromUtf8(url.toEncoded()); }

// The core's form of an answer: the body as given, the rest as the request ended.
template <typename Body>
TransferAnswer<Body> Answer(HttpAnswer& http, Body body) {
    return {std::move(body), http.failure, http.status, std::move(http.headers)};
}

}  // namespace

QtTransfer::QtTransfer(std::chrono::milliseconds timeout, qint64 bodyCap)
    : limits_{timeout, bodyCap, kMaxRedirects} {}

HttpAnswer QtTransfer::Fetch(const std::string& address) {
    const std::string wire = WireUrl(address);
    const QUrl url =
        QUrl::fromEncoded(QByteArray(wire.data(), qsizetype(wire.size())), QUrl::StrictMode);
    // Each request its own: a request made while another waits does not end that one.
    HttpRequest request(limits_);
    HttpAnswer answer = request.Wait(url);

    // An address that is no web address is told as it was given.
    const QString hop = answer.failure == TransferFailure::BadScheme ? QString::fromStdString(wire)
                                                                     : Address(answer.url);
    const QString from =
        answer.redirects > 0
            ? QStringLiteral(" (redirected from %1)").arg(QString::fromStdString(wire))
            : QString();
    const QString statusText = answer.status != 0 ? QStringLiteral("HTTP %1").arg(answer.status)
                                                  : QStringLiteral("no HTTP status");
    const QString figures = QStringLiteral("%1, %2 bytes received, %3 ms")
                                .arg(statusText)
                                .arg(answer.received)
                                .arg(answer.elapsedMs);
    if (answer.failure != TransferFailure::None) {
        // An error page's body is used all the same; the line tells why it may not be the page
        // asked for.
        qCWarning(lcTransfer).noquote()
            << QStringLiteral("GET %1%2 failed: %3; %4").arg(hop, from, answer.reason, figures);
    } else {
        qCDebug(lcTransfer).noquote() << QStringLiteral("GET %1%2: %3").arg(hop, from, figures);
    }
    return answer;
}

TextAnswer QtTransfer::FetchText(const std::string& url) {
    HttpAnswer answer = Fetch(url);
    std::string body = answer.body.toStdString();
    answer.body = QByteArray();
    return Answer(answer, std::move(body));
}

ByteAnswer QtTransfer::FetchBytes(const std::string& url) {
    HttpAnswer answer = Fetch(url);
    std::vector<std::uint8_t> body(answer.body.begin(), answer.body.end());
    answer.body = QByteArray();
    return Answer(answer, std::move(body));
}

}  // namespace quotelark
