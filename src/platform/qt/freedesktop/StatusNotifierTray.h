#pragma once
// The tray published on the session bus: one StatusNotifierItem and one menu per icon, each
// icon on a bus connection of its own (the connection ending is how a desktop learns that the
// icon has gone).
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <map>
#include <memory>

#include "DBusMenu.h"
#include "StatusNotifierItem.h"
#include "platform/qt/TrayBackend.h"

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

class StatusNotifierTray : public QObject, public TrayBackend {
    Q_OBJECT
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

    // The bus name an icon is published under (its connection's); "" for an icon not shown.
    QString ServiceOf(int index) const;

  private slots:
    void OnItemUnregistered(const QString& name);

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
    // Whether a name a watcher uses for an item (a bus name, maybe followed by the item's path)
    // is this entry's.
    static bool Names(const Entry& entry, const QString& name);
    // Asks the watcher to show the entry, after the registrations already asked for, and checks
    // a moment later that it does.
    void Register(const Entry& entry);
    void RegisterNext();
    // Reads the watcher's items; a shown icon missing there is registered again.
    void Check();
    // Registers the shown icons from index on again, the later ones after leaving the bus for
    // a moment (their connections end and come anew), so that the desktop keeps the order.
    void RegisterAgainFrom(int index);

    TrayBackendEvents events_;
    TrayKeeping keeping_;
    QDBusServiceWatcher watcher_;
    std::map<int, Entry> entries_;
    QTimer check_;
    QTimer again_;
    std::deque<int> queue_;     // icons waiting to register, in order
    bool registering_ = false;  // a registration awaits the watcher's answer
    int againFrom_ = -1;        // the first icon to register again when again_ fires
    int attempts_ = 0;          // registrations again since the last new icon or new watcher
    bool gaveUp_ = false;
};

}  // namespace quotelark
