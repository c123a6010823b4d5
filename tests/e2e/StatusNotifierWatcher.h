// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our own org.kde.StatusNotifierWatcher for the private session bus of an end-to-end test.
// It keeps the registered items in registration order and drops an item as soon as its bus
// name leaves the bus. The adaptor publishes IsStatusNotifierHostRegistered in its
// introspection data; Qt's tray icon speaks StatusNotifierItem only when it reads true there.

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>
#include <vector>

#include "DesktopSession.h"

namespace quotelark::e2e {

class StatusNotifierWatcher : public QObject {
    Q_OBJECT
  public:
    explicit StatusNotifierWatcher(const QDBusConnection& connection);
    // Takes the watcher's name and object path on the bus; false when either is taken.
    bool Publish();

    const std::vector<TrayItem>& Items() const { return items_; }
    QStringList RegisteredNames() const;
    // A name or an object path (then the sender is the service), as watchers accept both.
    void RegisterItem(const QString& serviceOrPath, const QString& sender);
    void RegisterHost(const QString& service);
    // Forgets the item at this place while its name stays on the bus, and announces it as
    // unregistered, as GNOME's AppIndicator extension does when it fails to set an item up.
    bool DropItem(int index);

  signals:
    void ItemRegistered(const QString& name);
    void ItemUnregistered(const QString& name);
    void HostRegistered();

  private:
    void OnOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

    QDBusConnection connection_;
    QDBusServiceWatcher nameWatcher_;
    std::vector<TrayItem> items_;
    // For each item, the unique name of its owner when it registered.
    std::vector<QString> owners_;
};

class StatusNotifierWatcherAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
  public:
    explicit StatusNotifierWatcherAdaptor(StatusNotifierWatcher* watcher);

    QStringList RegisteredStatusNotifierItems() const { return watcher_->RegisteredNames(); }
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }

  public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
    void RegisterStatusNotifierHost(const QString& service);

  signals:
    void StatusNotifierItemRegistered(const QString& name);
    void StatusNotifierItemUnregistered(const QString& name);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

  private:
    StatusNotifierWatcher* watcher_;
};

}  // namespace quotelark::e2e
