// The tray published on the session bus: one StatusNotifierItem and one menu per icon, each
// icon on a bus connection of its own under a name of its own, as desktops expect of items
// (the name leaving the bus is how a desktop learns that the icon has gone).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <atomic>
#include <map>
#include <utility>

#include "DBusMenu.h"
#include "StatusNotifierItem.h"
#include "platform/qt/PublishedTray.h"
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

class StatusNotifierTray : public PublishedTray {
  public:
    explicit StatusNotifierTray(PublishedTrayEvents events)
        : events_(std::move(events)),
          watcher_(QString::fromLatin1(kWatcherService), QDBusConnection::sessionBus(),
                   QDBusServiceWatcher::WatchForRegistration) {
        // A panel that starts again brings a new watcher: every shown icon registers anew.
        QObject::connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, &watcher_, [this] {
            for (auto& [index, entry] : entries_)
                if (entry.shown) RegisterWithWatcher(entry);
        });
    }

    ~StatusNotifierTray() override {
        for (auto& [index, entry] : entries_) {
            entry.connection.unregisterObject(kItemPath);
            entry.connection.unregisterObject(StatusNotifierItem::kMenuPath);
            if (entry.shown) entry.connection.unregisterService(entry.service);
            delete entry.item;
            delete entry.menu;
            QDBusConnection::disconnectFromBus(entry.connectionName);
        }
    }

    StatusNotifierTray(const StatusNotifierTray&) = delete;
    StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;

    void Add(int index, const QIcon& picture, const QString& tip) override {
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
        RegisterWithWatcher(*entry);
    }

    void Modify(int index, const QIcon& picture, const QString& tip) override {
        Entry* entry = Find(index);
        if (!entry || !entry->shown) return;  // only an added icon changes
        entry->item->Set(picture, tip);
        qCDebug(lcTray).noquote() << QStringLiteral("icon %1: %2").arg(index).arg(tip);
    }

    void Delete(int index) override {
        Entry* entry = Find(index);
        if (!entry || !entry->shown) return;
        entry->shown = false;
        entry->connection.unregisterService(entry->service);
        qCDebug(lcTray).noquote() << QStringLiteral("icon %1 removed").arg(index);
    }

    void SetLabel(int index, const QString& label) override {
        if (Entry* entry = Find(index)) entry->item->SetLabel(label);
    }

    void MenuStateChanged() override {
        for (auto& [index, entry] : entries_) entry.menu->Refresh();
    }

  private:
    struct Entry {
        QString connectionName;
        QDBusConnection connection{QString()};
        QString service;
        StatusNotifierItem* item = nullptr;
        DBusMenu* menu = nullptr;
        bool shown = false;
    };

    Entry* Find(int index) {
        auto found = entries_.find(index);
        return found == entries_.end() ? nullptr : &found->second;
    }

    // The icon's connection and objects, made on its first add and kept until the end, so that
    // a call under way never finds them gone.
    Entry* Make(int index) {
        if (index < 0) return nullptr;
        if (Entry* entry = Find(index)) return entry;
        static std::atomic<int> made{0};
        const int serial = ++made;
        Entry entry;
        entry.connectionName = QStringLiteral("quotelark-tray-%1").arg(serial);
        entry.connection =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, entry.connectionName);
        entry.service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                            .arg(QCoreApplication::applicationPid())
                            .arg(serial);
        entry.item = new StatusNotifierItem(index, events_);
        entry.menu = new DBusMenu(index, events_);
        constexpr auto kExport = QDBusConnection::ExportAllSlots |
                                 QDBusConnection::ExportAllSignals |
                                 QDBusConnection::ExportAllProperties;
        if (!entry.connection.isConnected() ||
            !entry.connection.registerObject(kItemPath, entry.item, kExport) ||
            !entry.connection.registerObject(StatusNotifierItem::kMenuPath, entry.menu, kExport)) {
            qCWarning(lcTray).noquote() << QStringLiteral("icon %1 cannot be published: %2")
                                               .arg(index)
                                               .arg(entry.connection.lastError().message());
        }
        return &entries_.emplace(index, std::move(entry)).first->second;
    }

    // Sent on the program's main connection, so that the watcher learns of the icons in the
    // order they were added. The answer is not waited for.
    static void RegisterWithWatcher(const Entry& entry) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kWatcherService, kWatcherPath, kWatcherInterface, "RegisterStatusNotifierItem");
        call << entry.service;
        QDBusConnection::sessionBus().asyncCall(call);
    }

    PublishedTrayEvents events_;
    QDBusServiceWatcher watcher_;
    std::map<int, Entry> entries_;
};

}  // namespace

std::unique_ptr<PublishedTray> PublishTray(PublishedTrayEvents events) {
    if (!HostPresent(QDBusConnection::sessionBus())) return nullptr;
    RegisterDBusMenuTypes();
    RegisterStatusNotifierTypes();
    return std::make_unique<StatusNotifierTray>(std::move(events));
}

}  // namespace quotelark
