// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tray published on the session bus: one StatusNotifierItem and one menu per icon, each
// icon on a bus connection of its own (the connection ending is how a desktop learns that the
// icon has gone).
#include <QDBusConnection>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "DBusMenu.h"
#include "StatusNotifierItem.h"
#include "WatcherRegistration.h"
#include "platform/qt/TrayBackend.h"

namespace quotelark {

class StatusNotifierTray : public TrayBackend, private RegisteredItems {
  public:
    explicit StatusNotifierTray(TrayBackendEvents events, TrayKeeping keeping = {});
    ~StatusNotifierTray() override;
    StatusNotifierTray(const StatusNotifierTray&) = delete;
    StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;

    void Add(int index, const QIcon& picture, const QString& tip) override;
    void Modify(int index, const QIcon& picture, const QString& tip) override;
    void Delete(int index) override;
    void SetLabel(int index, const QString& label) override;
    void SetSubtitle(int index, const QString& text) override;
    void MenuStateChanged() override;
    // Through the desktop's notification service (NotifyDesktop): an item's own attention
    // state would change its picture.
    void Notify(int index, const QString& title, const QString& text) override;

    // The bus name an icon is published under (its connection's); "" for an icon not shown.
    QString ServiceOf(int index) const;

  private:
    struct Entry {
        int index = 0;
        QString connectionName;
        QDBusConnection connection{QString()};
        std::unique_ptr<StatusNotifierItem> item;
        std::unique_ptr<DBusMenu> menu;
        bool shown = false;
    };

    Entry* Find(int index);
    Entry* Make(int index);
    static int NextSerial();
    // The entry's own bus connection, with its item and menu on it; and its end, which takes
    // its objects off the bus and makes a watcher forget the item.
    void Connect(Entry& entry);
    void Disconnect(Entry& entry);

    // What the registration asks of the items.
    std::vector<int> ShownIcons() const override;
    bool IsShown(int index) const override;
    QDBusConnection ConnectionOf(int index) const override;
    void LeaveBus(int index) override;
    void ComeBack(int index) override;

    TrayBackendEvents events_;
    std::map<int, Entry> entries_;
    WatcherRegistration registration_;  // after the entries: it goes first
};

}  // namespace quotelark
