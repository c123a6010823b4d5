// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusNotifierWatcher.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <algorithm>

namespace quotelark::e2e {

namespace {
// Calls from the bus enter through the adaptor, which hands them to the watcher; the watcher
// changes its lists and emits its own signals, and the adaptor sends those out on the bus. An item
// and its owner share one index in items_ and owners_, so whatever adds to or erases from one list
// must do the same to the other. Clients can find the watcher by its name only after Publish has
// succeeded.
const char* const kWatcherService = "org.kde.StatusNotifierWatcher";
const char* const kWatcherPath = "/StatusNotifierWatcher";
const char* const kItemPath = "/StatusNotifierItem";
}  // namespace

StatusNotifierWatcher::StatusNotifierWatcher(const QDBusConnection& connection)
    : connection_(connection) {
    nameWatcher_.setConnection(connection_);
    nameWatcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&nameWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &StatusNotifierWatcher::OnOwnerChanged);
    // The watcher, as its parent, deletes the adaptor. It must exist for Publish to be of use,
    // since registerObject exports an object's adaptors by default.
    new StatusNotifierWatcherAdaptor(this);
}

bool StatusNotifierWatcher::Publish() {
    // The object comes before the name, so that a client that sees the name appear can call the
    // object at once.
    if (!connection_.registerObject(kWatcherPath, this)) return false;
    if (!connection_.registerService(kWatcherService)) return false;
    // The host half: a desktop's tray registers a host name of its own.
    const QString host =
        QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
    connection_.registerService(host);
    RegisterHost(host);
    return true;
}

QStringList StatusNotifierWatcher::RegisteredNames() const {
    QStringList names;
    for (const TrayItem& item : items_) names << item.service + item.path;
    return names;
}

void StatusNotifierWatcher::RegisterItem(const QString& serviceOrPath, const QString& sender) {
    TrayItem item;
    // A path "/a/b" sent by ":1.42" becomes service ":1.42" with path "/a/b"; a plain name gets
    // the default item path.
    if (serviceOrPath.startsWith('/')) {
        item.service = sender;
        item.path = serviceOrPath;
    } else {
        item.service = serviceOrPath;
        item.path = kItemPath;
    }
    if (item.service.isEmpty()) return;
    const bool known = std::any_of(items_.begin(), items_.end(), [&](const TrayItem& other) {
        return other.service == item.service && other.path == item.path;
    });
    if (known) return;
    // A unique name starts with ':' and is its own owner; a well-known name is looked up on the
    // bus, and an empty answer means that nobody holds it.
    QString owner = item.service;
    if (!owner.startsWith(':')) {
        owner = connection_.interface()->serviceOwner(item.service).value();
        if (owner.isEmpty()) return;  // already gone
    }
    items_.push_back(item);
    owners_.push_back(owner);
    // Both names are watched, so the item goes when its service name is released as well as when
    // its owner's connection ends.
    nameWatcher_.addWatchedService(item.service);
    nameWatcher_.addWatchedService(owner);
    const QString name = item.service + item.path;
    emit ItemRegistered(name);
}

bool StatusNotifierWatcher::DropItem(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return false;
    const auto at = static_cast<std::ptrdiff_t>(index);
    // Copied before the erase, because the signal still needs the name afterwards.
    const QString name = items_[static_cast<std::size_t>(index)].service +
                         items_[static_cast<std::size_t>(index)].path;
    items_.erase(items_.begin() + at);
    owners_.erase(owners_.begin() + at);
    emit ItemUnregistered(name);
    return true;
}

void StatusNotifierWatcher::RegisterHost(const QString&) { emit HostRegistered(); }

void StatusNotifierWatcher::OnOwnerChanged(const QString& service, const QString&,
                                           const QString& newOwner) {
    if (!newOwner.isEmpty()) return;
    // One owner may have several items, so the loop does not stop at a match. It runs backwards
    // because an erase shifts only places already visited: with three items, i is 2, 1, 0.
    for (std::size_t i = items_.size(); i-- > 0;) {
        if (items_[i].service != service && owners_[i] != service) continue;
        const QString name = items_[i].service + items_[i].path;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        owners_.erase(owners_.begin() + static_cast<std::ptrdiff_t>(i));
        emit ItemUnregistered(name);
    }
}

StatusNotifierWatcherAdaptor::StatusNotifierWatcherAdaptor(StatusNotifierWatcher* watcher)
    : QDBusAbstractAdaptor(watcher), watcher_(watcher) {
    // Qt's automatic relay pairs signals of the same name; the watcher's are named differently, so
    // each is connected by hand.
    setAutoRelaySignals(false);
    connect(watcher, &StatusNotifierWatcher::ItemRegistered, this,
            &StatusNotifierWatcherAdaptor::StatusNotifierItemRegistered);
    connect(watcher, &StatusNotifierWatcher::ItemUnregistered, this,
            &StatusNotifierWatcherAdaptor::StatusNotifierItemUnregistered);
    connect(watcher, &StatusNotifierWatcher::HostRegistered, this,
            &StatusNotifierWatcherAdaptor::StatusNotifierHostRegistered);
}

void StatusNotifierWatcherAdaptor::RegisterStatusNotifierItem(const QString& service,
                                                              const QDBusMessage& message) {
    // Qt fills in the message itself; its service is the caller's unique name, which RegisterItem
    // needs when only a path was given.
    watcher_->RegisterItem(service, message.service());
}

void StatusNotifierWatcherAdaptor::RegisterStatusNotifierHost(const QString& service) {
    watcher_->RegisterHost(service);
}

}  // namespace quotelark::e2e
