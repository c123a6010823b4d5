// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the published tray's items stay registered with the desktop's StatusNotifierWatcher.
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <vector>

namespace quotelark {

// How the tray makes sure that the watcher keeps each shown item. A watcher can drop an
// item that is still on the bus (GNOME's AppIndicator extension does, now and then, while it
// sets the item up), announcing it as unregistered or not at all. So each registration is
// checked after checkMs, and an item found missing, or announced as unregistered while it
// is still shown, registers again after a pause that starts at firstPauseMs and doubles,
// at most attempts times until it is shown anew or a new watcher comes.
struct TrayKeeping {
    int checkMs = 2000;
    int firstPauseMs = 500;
    int attempts = 5;
};

// The items a registration looks after, as the tray that publishes them has them.
class RegisteredItems {
  public:
    virtual ~RegisteredItems() = default;
    // The icons the program shows, in the order of their indexes.
    virtual std::vector<int> ShownIcons() const = 0;
    // Whether the program shows that icon.
    virtual bool IsShown(int index) const = 0;
    // The icon's own bus connection, on which its item is published; not connected while the
    // icon is off the bus.
    virtual QDBusConnection ConnectionOf(int index) const = 0;
    // Takes a shown icon off the bus (its connection ends, and a watcher forgets its item), and
    // puts it on again on a new connection.
    virtual void LeaveBus(int index) = 0;
    virtual void ComeBack(int index) = 0;
};

// Registers each shown item with the session's watcher, one at a time in the order they were
// shown (a desktop places the items in the order they registered), registers them all again
// when a new watcher comes, and brings back an item the watcher dropped, in its place.
class WatcherRegistration : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kItemPath = "/StatusNotifierItem";

    WatcherRegistration(RegisteredItems& items, TrayKeeping keeping);
    ~WatcherRegistration() override;
    WatcherRegistration(const WatcherRegistration&) = delete;
    WatcherRegistration& operator=(const WatcherRegistration&) = delete;

    // Whether the session has a watcher that a host has registered with: a panel that shows
    // items.
    static bool HostPresent(const QDBusConnection& bus);

    // Icon index is newly shown: it registers after the registrations already asked for.
    void Shown(int index);

  private slots:
    void OnItemUnregistered(const QString& name);

  private:
    // Whether a name a watcher uses for an item (a bus name, maybe followed by the item's path)
    // is that of a connection with this unique name.
    static bool Names(const QString& service, const QString& name);
    // Asks the watcher to show the icon, after the registrations already asked for, and checks
    // a moment later that it does.
    void Register(int index);
    void RegisterNext();
    // Reads the watcher's items; a shown icon missing there is registered again.
    void Check();
    // Registers the shown icons from index on again, the later ones after leaving the bus for
    // a moment (their connections end and come anew), so that the desktop keeps the order.
    void RegisterAgainFrom(int index);

    RegisteredItems& items_;
    TrayKeeping keeping_;
    QDBusServiceWatcher watcher_;
    QTimer check_;
    QTimer again_;
    std::deque<int> queue_;     // icons waiting to register, in order
    bool registering_ = false;  // a registration awaits the watcher's answer
    int againFrom_ = -1;        // the first icon to register again when again_ fires
    int attempts_ = 0;          // registrations again since the last new icon or new watcher
    bool gaveUp_ = false;
};

}  // namespace quotelark
