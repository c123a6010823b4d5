// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationService.h"

namespace quotelark::e2e {

namespace {
// Answers desktop notification calls on the bus and keeps what they carried. The adaptor exposes
// the D-Bus methods and passes each Notify to the service's Record, whose list Received then gives
// to the tests. Publish must succeed before clients can reach it.
const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
}  // namespace

NotificationService::NotificationService(const QDBusConnection& connection)
    : connection_(connection) {
    // The adaptor is a child of this object, which deletes it, and registerObject exports the
    // methods it finds on such children.
    new NotificationServiceAdaptor(this);
}

bool NotificationService::Publish() {
    // The object goes first, so a client that sees the name appear finds the path already
    // answering.
    return connection_.registerObject(kPath, this) && connection_.registerService(kService);
}

uint NotificationService::Record(const Notification& notification) {
    received_.push_back(notification);
    return uint(received_.size());  // ids start at 1
}

NotificationServiceAdaptor::NotificationServiceAdaptor(NotificationService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

// The replaced id is ignored, so a replacement becomes a new record with a new id.
uint NotificationServiceAdaptor::Notify(const QString& appName, uint, const QString& appIcon,
                                        const QString& summary, const QString& body,
                                        const QStringList&, const QVariantMap& hints,
                                        int expireTimeout) {
    return service_->Record({appName, appIcon, summary, body, hints, expireTimeout});
}

void NotificationServiceAdaptor::CloseNotification(uint) {}

QStringList NotificationServiceAdaptor::GetCapabilities() { return {"body"}; }

// The returned name is the first D-Bus out argument; the reference parameters follow in their
// order.
QString NotificationServiceAdaptor::GetServerInformation(QString& vendor, QString& version,
                                                         QString& specVersion) {
    vendor = "Quotelark tests";
    version = "1";
    specVersion = "1.2";
    return "quotelark-e2e-notifications";
}

}  // namespace quotelark::e2e
