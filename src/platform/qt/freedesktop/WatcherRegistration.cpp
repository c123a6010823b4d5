// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatcherRegistration.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

#include "platform/qt/QtDiagnostics.h"

namespace quotelark {

namespace {

const char* const kWatcherService = "org.kde.StatusNotifierWatcher";
const char* const kWatcherPath = "/StatusNotifierWatcher";
const char* const kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr int kAskWatcherMs = 2000;
// A watcher may answer a registration only once the icon is placed (GNOME's extension does).
constexpr int kRegisterMs = 5000;

// A property of the watcher, read with a call that waits for it or an answer later.
QDBusMessage WatcherProperty(const char* name) {
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString::fromLatin1(kWatcherInterface) << QString::fromLatin1(name);
    return get;
}

}  // namespace

bool WatcherRegistration::HostPresent(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    if (!bus.interface()->isServiceRegistered(QString::fromLatin1(kWatcherService)).value())
        return false;
    const QDBusMessage reply =
        bus.call(WatcherProperty("IsStatusNotifierHostRegistered"), QDBus::Block, kAskWatcherMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

WatcherRegistration::WatcherRegistration(RegisteredItems& items, TrayKeeping keeping)
    : items_(items),
      keeping_(keeping),
      watcher_(QString::fromLatin1(kWatcherService), QDBusConnection::sessionBus(),
               QDBusServiceWatcher::WatchForRegistration) {
    check_.setSingleShot(true);
    again_.setSingleShot(true);
    connect(&check_, &QTimer::timeout, this, &WatcherRegistration::Check);
    connect(&again_, &QTimer::timeout, this, [this] {
        const int from = std::exchange(againFrom_, -1);
        if (from >= 0) RegisterAgainFrom(from);
    });
    // A panel that starts again brings a new watcher: every shown icon registers anew.
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        attempts_ = 0;
        gaveUp_ = false;
        for (int index : items_.ShownIcons()) Register(index);
    });
    // A watcher announces an item it has dropped; one that the program still shows is checked
    // (and registered again) after a pause.
    QDBusConnection::sessionBus().connect(kWatcherService, kWatcherPath, kWatcherInterface,
                                          "StatusNotifierItemUnregistered", this,
                                          SLOT(OnItemUnregistered(QString)));
}

WatcherRegistration::~WatcherRegistration() {
    QDBusConnection::sessionBus().disconnect(kWatcherService, kWatcherPath, kWatcherInterface,
                                             "StatusNotifierItemUnregistered", this,
                                             SLOT(OnItemUnregistered(QString)));
}

void WatcherRegistration::Shown(int index) {
    attempts_ = 0;
    gaveUp_ = false;
    Register(index);
}

bool WatcherRegistration::Names(const QString& service, const QString& name) {
    // KDE's watcher and waybar's say ":1.42/StatusNotifierItem", GNOME's
    // ":1.42@/StatusNotifierItem".
    static const QRegularExpression kAfterBus(QStringLiteral("[/@]"));
    const QString bus = name.left(name.indexOf(kAfterBus));
    return !bus.isEmpty() && bus == service;
}

// An item registers by its object path, sent on its own connection: the watcher then knows it by
// that connection alone, and forgets it when the connection ends. (Registered by a name of its
// own instead, GNOME's extension also follows that name, and setting that up races with reading
// the item, which loses the item, or its menu, now and then.) A desktop places items in the order
// they registered, so one registration goes out at a time, the next when the watcher has answered.
void WatcherRegistration::Register(int index) {
    if (std::find(queue_.begin(), queue_.end(), index) == queue_.end()) queue_.push_back(index);
    RegisterNext();
    check_.start(keeping_.checkMs);
}

void WatcherRegistration::RegisterNext() {
    while (!registering_ && !queue_.empty()) {
        const int index = queue_.front();
        queue_.pop_front();
        if (!items_.IsShown(index)) continue;
        QDBusConnection connection = items_.ConnectionOf(index);
        if (!connection.isConnected()) continue;
        QDBusMessage call = QDBusMessage::createMethodCall(
            kWatcherService, kWatcherPath, kWatcherInterface, "RegisterStatusNotifierItem");
        call << QString::fromLatin1(kItemPath);
        registering_ = true;
        auto* pending = new QDBusPendingCallWatcher(connection.asyncCall(call, kRegisterMs), this);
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

void WatcherRegistration::OnItemUnregistered(const QString& name) {
    for (int index : items_.ShownIcons()) {
        if (!Names(items_.ConnectionOf(index).baseService(), name)) continue;
        qCDebug(lcTray).noquote()
            << QStringLiteral("icon %1 was dropped by the desktop's watcher").arg(index);
        if (!check_.isActive() || check_.remainingTime() > keeping_.firstPauseMs)
            check_.start(keeping_.firstPauseMs);
        return;
    }
}

void WatcherRegistration::Check() {
    auto* pending = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(WatcherProperty("RegisteredStatusNotifierItems"),
                                                kAskWatcherMs),
        this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // No watcher, or one that does not answer: a new one brings every icon back.
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isError()) return;
                const QStringList registered = reply.value().variant().toStringList();
                for (int index : items_.ShownIcons()) {
                    const QDBusConnection connection = items_.ConnectionOf(index);
                    if (!connection.isConnected()) continue;
                    const QString service = connection.baseService();
                    const bool listed =
                        std::any_of(registered.begin(), registered.end(),
                                    [&](const QString& name) { return Names(service, name); });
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

void WatcherRegistration::RegisterAgainFrom(int from) {
    ++attempts_;
    qCInfo(lcTray).noquote()
        << QStringLiteral("icon %1 is missing from the desktop's tray: registering it again")
               .arg(from);
    // A desktop places the items in the order they registered. So the shown icons after the
    // missing one leave the bus first (a desktop forgets an item whose connection has gone,
    // whatever it remembers it by), and all come back, in order, a moment later.
    std::vector<int> later;
    for (int index : items_.ShownIcons()) {
        if (index <= from) continue;
        items_.LeaveBus(index);
        later.push_back(index);
    }
    QTimer::singleShot(later.empty() ? 0 : keeping_.firstPauseMs, this, [this, from, later] {
        for (int index : later) {
            if (items_.IsShown(index)) items_.ComeBack(index);
        }
        for (int index : items_.ShownIcons()) {
            if (index >= from) Register(index);
        }
    });
}

}  // namespace quotelark
