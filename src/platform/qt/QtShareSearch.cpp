// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtShareSearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace quotelark {

namespace {

// Turns a search text into one gateway request and the JSON that comes back into suggestions. Find
// builds the address and starts request_; the callback parses the body of a 200 and hands the
// suggestions, with the request's failure value, to the caller's answer.
constexpr qsizetype kMaxResults = 10;

// A missing key or a value that is not a string gives an empty string, which the check on code and
// country then catches.
std::string Field(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString().toStdString();
}

}  // namespace

std::vector<ShareSuggestion> ParseSearchAnswer(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    const QJsonValue results = document.object().value(QLatin1String("results"));
    std::vector<ShareSuggestion> found;
    // toArray gives an empty array when "results" is missing or of another type, so nothing is
    // found.
    for (const QJsonValue& value : results.toArray()) {
        // The cap counts kept suggestions, not entries read: of 13 entries with 3 lacking a code,
        // the other 10 are returned.
        if (static_cast<qsizetype>(found.size()) == kMaxResults) break;
        const QJsonObject result = value.toObject();
        ShareSuggestion suggestion{Field(result, "code"), Field(result, "country"),
                                   Field(result, "name"), Field(result, "exchange")};
        // Without a code and a country there is nothing the share list could take.
        if (suggestion.code.empty() || suggestion.country.empty()) continue;
        found.push_back(std::move(suggestion));
    }
    return found;
}

QtShareSearch::QtShareSearch(std::string server, std::chrono::milliseconds timeout)
    // A redirect is no answer of the gateway's: none is followed.
    : server_(std::move(server)), request_({timeout, kBodyCap, 0, "application/json"}) {}

void QtShareSearch::Cancel() { request_.Abort(); }

void QtShareSearch::Find(const std::string& text, Answer answer) {
    // Every byte of the text but letters, digits and "-._~" goes percent-encoded.
    const QByteArray address = QByteArray::fromStdString(server_) +
                               "/search?q=" + QUrl::toPercentEncoding(QString::fromStdString(text));
    request_.Start(QUrl::fromEncoded(address, QUrl::StrictMode),
                   [answer = std::move(answer)](HttpAnswer http) {
                       Result result;
                       result.failure = http.failure;
                       // A 404, say, leaves found empty, but answer is still called.
                       if (!http.Failed() && http.status == 200) {
                           result.found = ParseSearchAnswer(http.body);
                       }
                       answer(std::move(result));
                   });
}

}  // namespace quotelark
