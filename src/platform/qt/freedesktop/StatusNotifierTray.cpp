#include "StatusNotifierTray.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/qt/QtDiagnostics.h"

namespace quotelark {

namespace {

const char* const kWatcherService = "org.kde.StatusNotifierWatcher";
const char* const kWatcherPath = "/StatusNotifierWatcher";
const char* const kWatcherInterface = "org.kde.StatusNotifierWatcher";
const char* const kItemPath = "/StatusNotifierItem";
constexpr int kAskWatcherMs = 2000;

// Whether the session has a watcher that a host has registered with: a panel that shows items.
bool HostPresent(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    if (!bus.interface()->isServiceRegistered(QString::fromLatin1(kWatcherService)).value())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString::fromLatin1(kWatcherInterface)
        << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kAskWatcherMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

}  // namespace

StatusNotifierTray::StatusNotifierTray(TrayBackendEvents events, TrayKeeping keeping)
    : events_(std::move(events)),
      keeping_(keeping),
      watcher_(QString::fromLatin1(kWatcherService), QDBusConnection::sessionBus(),
               QDBusServiceWatcher::WatchForRegistration) {
    check_.setSingleShot(true);
    again_.setSingleShot(true);
    connect(&check_, &QTimer::timeout, this, &StatusNotifierTray::Check);
    connect(&again_, &QTimer::timeout, this, [this] {
        const int from = std::exchange(againFrom_, -1);
        if (from >= 0) RegisterAgainFrom(from);
    });
    // A panel that starts again brings a new watcher: every shown icon registers anew.
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        attempts_ = 0;
        gaveUp_ = false;
        for (auto& [index, entry] : entries_)
            if (entry.shown) Register(entry);
    });
    // A watcher announces an item it has dropped; one that the program still shows is checked
    // (and registered again) after a pause.
    QDBusConnection::sessionBus().connect(kWatcherService, kWatcherPath, kWatcherInterface,
                                          "StatusNotifierItemUnregistered", this,
                                          SLOT(OnItemUnregistered(QString)));
}

StatusNotifierTray::~StatusNotifierTray() {
    QDBusConnection::sessionBus().disconnect(kWatcherService, kWatcherPath, kWatcherInterface,
                                             "StatusNotifierItemUnregistered", this,
                                             SLOT(OnItemUnregistered(QString)));
    for (auto& [index, entry] : entries_) {
        entry.connection.unregisterObject(kItemPath);
        entry.connection.unregisterObject(StatusNotifierItem::kMenuPath);
        if (entry.shown) entry.connection.unregisterService(entry.service);
        entry.item.reset();
        entry.menu.reset();
        QDBusConnection::disconnectFromBus(entry.connectionName);
    }
}

void StatusNotifierTray::Add(int index, const QIcon& picture, const QString& tip) {
    Entry* entry = Make(index);
    if (!entry) return;
    entry->item->Set(picture, tip);
    if (entry->shown) return;
    if (!entry->connection.registerService(entry->service)) {
        qCWarning(lcTray).noquote() << QStringLiteral("icon %1: the name %2 cannot be had: %3")
                                           .arg(index)
                                           .arg(entry->service)
                                           .arg(entry->connection.lastError().message());
        return;
    }
    entry->shown = true;
    attempts_ = 0;
    gaveUp_ = false;
    Register(*entry);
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
    entry->connection.unregisterService(entry->service);
    qCDebug(lcTray).noquote() << QStringLiteral("icon %1 removed").arg(index);
}

void StatusNotifierTray::SetLabel(int index, const QString& label) {
    if (Entry* entry = Find(index)) entry->item->SetLabel(label);
}

void StatusNotifierTray::SetSubtitle(int index, const QString& text) {
    if (Entry* entry = Find(index)) entry->item->SetSubtitle(text);
}

void StatusNotifierTray::MenuStateChanged() {
    for (auto& [index, entry] : entries_) entry.menu->Refresh();
}

QString StatusNotifierTray::ServiceOf(int index) const {
    auto found = entries_.find(index);
    return found == entries_.end() ? QString() : found->second.service;
}

StatusNotifierTray::Entry* StatusNotifierTray::Find(int index) {
    auto found = entries_.find(index);
    return found == entries_.end() ? nullptr : &found->second;
}

// The icon's connection and objects, made on its first add and kept until the end, so that a
// call under way never finds them gone.
StatusNotifierTray::Entry* StatusNotifierTray::Make(int index) {
    if (index < 0) return nullptr;
    if (Entry* entry = Find(index)) return entry;
    static std::atomic<int> made{0};
    const int serial = ++made;
    Entry entry;
    entry.index = index;
    entry.connectionName = QStringLiteral("quotelark-tray-%1").arg(serial);
    entry.connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, entry.connectionName);
    entry.service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(serial);
    entry.item = std::make_unique<StatusNotifierItem>(index, events_);
    entry.menu = std::make_unique<DBusMenu>(index, events_);
    constexpr auto kExport = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                             QDBusConnection::ExportAllProperties;
    if (!entry.connection.isConnected() ||
        !entry.connection.registerObject(kItemPath, entry.item.get(), kExport) ||
        !entry.connection.registerObject(StatusNotifierItem::kMenuPath, entry.menu.get(),
                                         kExport)) {
        qCWarning(lcTray).noquote() << QStringLiteral("icon %1 cannot be published: %2")
                                           .arg(index)
                                           .arg(entry.connection.lastError().message());
    }
    return &entries_.emplace(index, std::move(entry)).first->second;
}

bool StatusNotifierTray::Names(const Entry& entry, const QString& name) {
    const QString bus = name.section('/', 0, 0);
    return !bus.isEmpty() && (bus == entry.service || bus == entry.connection.baseService());
}

// Sent on the program's main connection, so that the watcher learns of the icons in the order
// they were added. The answer is not waited for.
void StatusNotifierTray::Register(const Entry& entry) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, kWatcherInterface, "RegisterStatusNotifierItem");
    call << entry.service;
    QDBusConnection::sessionBus().asyncCall(call);
    check_.start(keeping_.checkMs);
}

void StatusNotifierTray::OnItemUnregistered(const QString& name) {
    for (const auto& [index, entry] : entries_) {
        if (!entry.shown || !Names(entry, name)) continue;
        qCDebug(lcTray).noquote()
            << QStringLiteral("icon %1 was dropped by the desktop's watcher").arg(index);
        if (!check_.isActive() || check_.remainingTime() > keeping_.firstPauseMs)
            check_.start(keeping_.firstPauseMs);
        return;
    }
}

void StatusNotifierTray::Check() {
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString::fromLatin1(kWatcherInterface)
        << QStringLiteral("RegisteredStatusNotifierItems");
    auto* pending = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(get, kAskWatcherMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // No watcher, or one that does not answer: a new one brings every icon back.
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isError()) return;
                const QStringList registered = reply.value().variant().toStringList();
                for (const auto& [index, entry] : entries_) {
                    if (!entry.shown) continue;
                    const bool listed = std::any_of(
                        registered.begin(), registered.end(),
                        [&entry = entry](const QString& name) { return Names(entry, name); });
                    if (listed) continue;
                    if (attempts_ >= keeping_.attempts) {
                        if (!gaveUp_) {
                            gaveUp_ = true;
                            qCWarning(lcTray).noquote()
                                << QStringLiteral(
                                       "icon %1 is still missing from the desktop's "
                                       "tray after %2 registrations again; giving up")
                                       .arg(index)
                                       .arg(attempts_);
                        }
                        return;
                    }
                    // The pause doubles with every registration again.
                    againFrom_ = againFrom_ < 0 ? index : std::min(againFrom_, index);
                    if (!again_.isActive()) again_.start(keeping_.firstPauseMs << attempts_);
                    return;
                }
            });
}

void StatusNotifierTray::RegisterAgainFrom(int from) {
    ++attempts_;
    qCInfo(lcTray).noquote()
        << QStringLiteral("icon %1 is missing from the desktop's tray: registering it again")
               .arg(from);
    for (auto& [index, entry] : entries_) {
        if (!entry.shown || index < from) continue;
        if (index > from) {
            // The watcher forgets an item whose name leaves the bus; it then comes back last.
            entry.connection.unregisterService(entry.service);
            if (!entry.connection.registerService(entry.service)) {
                entry.shown = false;
                continue;
            }
        }
        Register(entry);
    }
}

std::unique_ptr<TrayBackend> PublishTray(TrayBackendEvents events) {
    if (!HostPresent(QDBusConnection::sessionBus())) return nullptr;
    RegisterDBusMenuTypes();
    RegisterStatusNotifierTypes();
    return std::make_unique<StatusNotifierTray>(std::move(events));
}

}  // namespace quotelark
