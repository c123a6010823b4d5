// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stand-in for the desktop's notification service (org.freedesktop.Notifications) on the
// private session bus of an end-to-end test. It shows nothing; it records every notification
// it is sent, in order.

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

#include "DesktopSession.h"

namespace quotelark::e2e {

class NotificationService : public QObject {
    Q_OBJECT
  public:
    explicit NotificationService(const QDBusConnection& connection);
    // Takes the service's name and object path on the bus; false when either is taken.
    bool Publish();

    const std::vector<Notification>& Received() const { return received_; }
    uint Record(const Notification& notification);

  private:
    QDBusConnection connection_;
    std::vector<Notification> received_;
};

class NotificationServiceAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    explicit NotificationServiceAdaptor(NotificationService* service);

  public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

  signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);

  private:
    NotificationService* service_;
};

}  // namespace quotelark::e2e
