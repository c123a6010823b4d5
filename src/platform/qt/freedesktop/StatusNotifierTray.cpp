// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusNotifierTray.h"

#include <atomic>
#include <utility>

#include "platform/qt/DesktopNotifications.h"
#include "platform/qt/QtDiagnostics.h"

namespace quotelark {

// Publishes each icon over a bus connection of its own, which carries a StatusNotifierItem and its
// DBusMenu. Add makes the entry on first use, fills in the picture and then reports the icon to
// registration_. Delete takes the icon off the bus but keeps its entry, so a later Add only has to
// connect again. The shown flag records whether an icon is added, apart from whether its
// connection is up.
StatusNotifierTray::StatusNotifierTray(TrayBackendEvents events, TrayKeeping keeping)
    : events_(std::move(events)), registration_(*this, keeping) {}

// Takes the objects off the bus while they still exist; the members are destroyed after this body.
StatusNotifierTray::~StatusNotifierTray() {
    for (auto& [index, entry] : entries_) Disconnect(entry);
}

void StatusNotifierTray::Add(int index, const QIcon& picture, const QString& tip) {
    Entry* entry = Make(index);
    if (!entry) return;
    // Filled in before the icon is reported as shown, so that a panel's first read finds the
    // picture and tip.
    entry->item->Set(picture, tip);
    if (entry->shown) return;
    // True after a Delete, or when the connection in Make failed. If this try fails as well, shown
    // stays false and the next Add tries again.
    if (!entry->connection.isConnected()) Connect(*entry);
    if (!entry->connection.isConnected()) return;
    // Set ahead of the call, so that IsShown and ShownIcons already count the icon while it runs.
    entry->shown = true;
    registration_.Shown(index);
}

void StatusNotifierTray::Modify(int index, const QIcon& picture, const QString& tip) {
    Entry* entry = Find(index);
    if (!entry || !entry->shown) return;  // only an added icon changes
    entry->item->Set(picture, tip);
    qCDebug(lcTray).noquote() << QStringLiteral("icon %1: %2").arg(index).arg(tip);
}

void StatusNotifierTray::Delete(int index) {
    Entry* entry = Find(index);
    if (!entry || !entry->shown) return;
    entry->shown = false;
    Disconnect(*entry);  // a watcher forgets an item whose connection has gone
    qCDebug(lcTray).noquote() << QStringLiteral("icon %1 removed").arg(index);
}

void StatusNotifierTray::SetLabel(int index, const QString& label) {
    if (Entry* entry = Find(index)) entry->item->SetLabel(label);
}

void StatusNotifierTray::SetSubtitle(int index, const QString& text) {
    if (Entry* entry = Find(index)) entry->item->SetSubtitle(text);
}

// Deleted icons are refreshed too, since their menus are kept and may be published again.
void StatusNotifierTray::MenuStateChanged() {
    for (auto& [index, entry] : entries_) entry.menu->Refresh();
}

void StatusNotifierTray::Notify(int, const QString& title, const QString& text) {
    NotifyDesktop(title, text);
}

QString StatusNotifierTray::ServiceOf(int index) const { return ConnectionOf(index).baseService(); }

StatusNotifierTray::Entry* StatusNotifierTray::Find(int index) {
    auto found = entries_.find(index);
    return found == entries_.end() ? nullptr : &found->second;
}

// The icon's connection and objects, made on its first add and kept until the end, so that a
// call under way never finds them gone.
StatusNotifierTray::Entry* StatusNotifierTray::Make(int index) {
    // A negative index gets no entry, and Add then does nothing.
    if (index < 0) return nullptr;
    if (Entry* entry = Find(index)) return entry;
    Entry entry;
    entry.index = index;
    entry.item = std::make_unique<StatusNotifierItem>(index, events_);
    entry.menu = std::make_unique<DBusMenu>(index, events_);
    // The item and menu are held by pointer, so their addresses survive this move and can be
    // registered by Connect.
    Entry& made = entries_.emplace(index, std::move(entry)).first->second;
    Connect(made);
    return &made;
}

// Qt keeps connections by name for the whole process, and reusing a live name would return the old
// connection. Counting across all trays, from 1, keeps each name new.
int StatusNotifierTray::NextSerial() {
    static std::atomic<int> made{0};
    return ++made;
}

// Each connection has its own bus name, which lets all icons use the same two object paths. A new
// one is opened on every call, so an icon that comes back has a different bus name.
void StatusNotifierTray::Connect(Entry& entry) {
    entry.connectionName = QStringLiteral("quotelark-tray-%1").arg(NextSerial());
    entry.connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, entry.connectionName);
    constexpr auto kExport = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                             QDBusConnection::ExportAllProperties;
    if (!entry.connection.isConnected() ||
        !entry.connection.registerObject(WatcherRegistration::kItemPath, entry.item.get(),
                                         kExport) ||
        !entry.connection.registerObject(StatusNotifierItem::kMenuPath, entry.menu.get(),
                                         kExport)) {
        qCWarning(lcTray).noquote() << QStringLiteral("icon %1 cannot be published: %2")
                                           .arg(entry.index)
                                           .arg(entry.connection.lastError().message());
    }
}

// Also works on an entry that is already disconnected, as the destructor needs for deleted icons.
void StatusNotifierTray::Disconnect(Entry& entry) {
    entry.connection.unregisterObject(WatcherRegistration::kItemPath);
    entry.connection.unregisterObject(StatusNotifierItem::kMenuPath);
    QDBusConnection::disconnectFromBus(entry.connectionName);
    // Qt closes a connection only once the last object referring to it is gone, so the entry's
    // copy must be let go. The unnamed one put in its place reports itself as not connected, which
    // Add tests.
    entry.connection = QDBusConnection(QString());
}

std::vector<int> StatusNotifierTray::ShownIcons() const {
    std::vector<int> shown;
    for (const auto& [index, entry] : entries_)
        if (entry.shown) shown.push_back(index);
    return shown;
}

bool StatusNotifierTray::IsShown(int index) const {
    auto found = entries_.find(index);
    return found != entries_.end() && found->second.shown;
}

// An unknown index gives an unconnected connection, for which ServiceOf returns an empty name.
QDBusConnection StatusNotifierTray::ConnectionOf(int index) const {
    auto found = entries_.find(index);
    return found == entries_.end() ? QDBusConnection(QString()) : found->second.connection;
}

// Unlike Delete, leaves shown as it was, so the icon still counts as added while off the bus.
void StatusNotifierTray::LeaveBus(int index) {
    if (Entry* entry = Find(index)) Disconnect(*entry);
}

// Restores the connection and objects only; it does not report the icon to registration_.
void StatusNotifierTray::ComeBack(int index) {
    if (Entry* entry = Find(index)) Connect(*entry);
}

// Returns null when no host is present, so the caller must check. The types are registered before
// the tray exists, hence before any icon can be published.
std::unique_ptr<TrayBackend> PublishTray(TrayBackendEvents events) {
    if (!WatcherRegistration::HostPresent(QDBusConnection::sessionBus())) return nullptr;
    RegisterDBusMenuTypes();
    RegisterStatusNotifierTypes();
    return std::make_unique<StatusNotifierTray>(std::move(events));
}

}  // namespace quotelark
