/*
 * Sends a search to the server and hands the parsed suggestions to a callback. Find cancels the
 * earlier search, keeps the callback in answer_, and starts the request and the deadline. The
 * deadline and the size checks only abort the reply; its finished signal leads to Finish, which
 * parses a good body and calls the callback. reply_ marks the request that still counts.
 */
#include "platform/qt/QtShareSearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace quotelark {

namespace {

constexpr qsizetype kMaxResults = 10;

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
    // A missing "results", or one that is no array, converts to an empty array and so gives no
    // suggestions.
    for (const QJsonValue& value : results.toArray()) {
        // Only kept entries count towards the limit: of 12 results whose first lacks a code, the
        // second to the eleventh are returned.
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
    : server_(std::move(server)), timeout_(timeout) {
    // A redirect is not followed; it arrives as a 3xx status, which Finish turns into an empty
    // answer.
    manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, [this] {
        if (reply_) reply_->abort();  // finishes the reply, which gives the empty answer
    });
}

QtShareSearch::~QtShareSearch() { Cancel(); }

void QtShareSearch::Cancel() {
    deadline_.stop();
    answer_ = nullptr;
    if (QNetworkReply* reply = reply_) {
        reply_ = nullptr;
        // abort emits finished at once, so the reply is disconnected and reply_ cleared before it;
        // otherwise Finish would run for a cancelled search.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
}

void QtShareSearch::Find(const std::string& text, Answer answer) {
    Cancel();
    answer_ = std::move(answer);
    // Every byte of the text but letters, digits and "-._~" goes percent-encoded.
    const QByteArray address = QByteArray::fromStdString(server_) +
                               "/search?q=" + QUrl::toPercentEncoding(QString::fromStdString(text));
    const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        // No usable address: the answer is still given later, never from inside Find.
        QTimer::singleShot(0, &deadline_, [this] {
            if (!answer_) return;
            Answer done = std::move(answer_);
            answer_ = nullptr;
            done({});
        });
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = manager_.get(request);
    reply_ = reply;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A declared length past the cap ends the request before the body is taken in; the
        // progress check below covers answers that declare none.
        if (length.isValid() && length.toLongLong() > kBodyCap) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received) {
        if (received > kBodyCap) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { Finish(reply); });
    deadline_.start(timeout_);
}

void QtShareSearch::Finish(QNetworkReply* reply) {
    // Deletion is put off because this runs inside the reply's own signal.
    reply->deleteLater();
    if (reply != reply_) return;
    reply_ = nullptr;
    deadline_.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::vector<ShareSuggestion> found;
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        // One byte more than the cap is asked for, to tell a full body from one too long: 262144
        // bytes are parsed, 262145 are not.
        const QByteArray body = reply->read(kBodyCap + 1);
        if (body.size() <= kBodyCap) found = ParseSearchAnswer(body);
    }
    // The callback is moved out first because it may call Find, which stores a new one in answer_;
    // clearing it afterwards would lose that one.
    Answer done = std::move(answer_);
    answer_ = nullptr;
    if (done) done(std::move(found));
}

}  // namespace quotelark
