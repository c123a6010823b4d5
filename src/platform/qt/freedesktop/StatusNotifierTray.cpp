#include "StatusNotifierTray.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "platform/qt/QtDiagnostics.h"

namespace quotelark {

namespace {

const char* const kWatcherService = "org.kde.StatusNotifierWatcher";
const char* const kWatcherPath = "/StatusNotifierWatcher";
const char* const kWatcherInterface = "org.kde.StatusNotifierWatcher";
const char* const kItemPath = "/StatusNotifierItem";
constexpr int kAskWatcherMs = 2000;
// A watcher may answer a registration only once the icon is placed (GNOME's extension does).
constexpr int kRegisterMs = 5000;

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
    for (auto& [index, entry] : entries_) Disconnect(entry);
}

void StatusNotifierTray::Add(int index, const QIcon& picture, const QString& tip) {
    Entry* entry = Make(index);
    if (!entry) return;
    entry->item->Set(picture, tip);
    if (entry->shown) return;
    if (!entry->connection.isConnected()) Connect(*entry);
    if (!entry->connection.isConnected()) return;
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
    Disconnect(*entry);  // a watcher forgets an item whose connection has gone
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
    return found == entries_.end() ? QString() : found->second.connection.baseService();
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
    Entry entry;
    entry.index = index;
    entry.item = std::make_unique<StatusNotifierItem>(index, events_);
    entry.menu = std::make_unique<DBusMenu>(index, events_);
    Entry& made = entries_.emplace(index, std::move(entry)).first->second;
    Connect(made);
    return &made;
}

int StatusNotifierTray::NextSerial() {
    static std::atomic<int> made{0};
    return ++made;
}

void StatusNotifierTray::Connect(Entry& entry) {
    entry.connectionName = QStringLiteral("quotelark-tray-%1").arg(NextSerial());
    entry.connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, entry.connectionName);
    constexpr auto kExport = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                             QDBusConnection::ExportAllProperties;
    if (!entry.connection.isConnected() ||
        !entry.connection.registerObject(kItemPath, entry.item.get(), kExport) ||
        !entry.connection.registerObject(StatusNotifierItem::kMenuPath, entry.menu.get(),
                                         kExport)) {
        qCWarning(lcTray).noquote() << QStringLiteral("icon %1 cannot be published: %2")
                                           .arg(entry.index)
                                           .arg(entry.connection.lastError().message());
    }
}

void StatusNotifierTray::Disconnect(Entry& entry) {
    entry.connection.unregisterObject(kItemPath);
    entry.connection.unregisterObject(StatusNotifierItem::kMenuPath);
    QDBusConnection::disconnectFromBus(entry.connectionName);
    entry.connection = QDBusConnection(QString());
}

bool StatusNotifierTray::Names(const Entry& entry, const QString& name) {
    // KDE's watcher and waybar's say ":1.42/StatusNotifierItem", GNOME's
    // ":1.42@/StatusNotifierItem".
    static const QRegularExpression kAfterBus(QStringLiteral("[/@]"));
    const QString bus = name.left(name.indexOf(kAfterBus));
    return !bus.isEmpty() && bus == entry.connection.baseService();
}

// An item registers by its object path, sent on its own connection: the watcher then knows it by
// that connection alone, and forgets it when the connection ends. (Registered by a name of its
// own instead, GNOME's extension also follows that name, and setting that up races with reading
// the item, which loses the item, or its menu, now and then.) A desktop places items in the order
// they registered, so one registration goes out at a time, the next when the watcher has answered.
void StatusNotifierTray::Register(const Entry& entry) {
    if (std::find(queue_.begin(), queue_.end(), entry.index) == queue_.end())
        queue_.push_back(entry.index);
    RegisterNext();
    check_.start(keeping_.checkMs);
}

void StatusNotifierTray::RegisterNext() {
    while (!registering_ && !queue_.empty()) {
        const int index = queue_.front();
        queue_.pop_front();
        Entry* entry = Find(index);
        if (!entry || !entry->shown || !entry->connection.isConnected()) continue;
        QDBusMessage call = QDBusMessage::createMethodCall(
            kWatcherService, kWatcherPath, kWatcherInterface, "RegisterStatusNotifierItem");
        call << QString::fromLatin1(kItemPath);
        registering_ = true;
        auto* pending =
            new QDBusPendingCallWatcher(entry->connection.asyncCall(call, kRegisterMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, index](QDBusPendingCallWatcher* answer) {
                    answer->deleteLater();
                    if (answer->isError()) {
                        qCDebug(lcTray).noquote()
                            << QStringLiteral("icon %1: the watcher did not take it: %2")
                                   .arg(index)
                                   .arg(answer->error().message());
                    }
                    registering_ = false;
                    RegisterNext();
                });
    }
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
                    if (!entry.shown || !entry.connection.isConnected()) continue;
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
    // A desktop places the items in the order they registered. So the shown icons after the
    // missing one leave the bus first (a desktop forgets an item whose connection has gone,
    // whatever it remembers it by), and all come back, in order, a moment later.
    std::vector<int> later;
    for (auto& [index, entry] : entries_) {
        if (index <= from || !entry.shown) continue;
        Disconnect(entry);
        later.push_back(index);
    }
    QTimer::singleShot(later.empty() ? 0 : keeping_.firstPauseMs, this, [this, from, later] {
        for (int index : later) {
            Entry* entry = Find(index);
            if (entry && entry->shown) Connect(*entry);
        }
        for (auto& [index, entry] : entries_) {
            if (index >= from && entry.shown) Register(entry);
        }
    });
}

std::unique_ptr<TrayBackend> PublishTray(TrayBackendEvents events) {
    if (!HostPresent(QDBusConnection::sessionBus())) return nullptr;
    RegisterDBusMenuTypes();
    RegisterStatusNotifierTypes();
    return std::make_unique<StatusNotifierTray>(std::move(events));
}

}  // namespace quotelark
