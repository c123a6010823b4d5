// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One tray icon's menu published as com.canonical.dbusmenu, the menu protocol that panels which
// draw menus themselves read (KDE Plasma, GNOME's AppIndicator extension, waybar, XFCE).
#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "platform/qt/TrayBackend.h"

namespace quotelark {

// (ia{sv}av): an item, its properties and its children, each child in a variant.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// (ia{sv}): an item's properties.
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemList = QList<DBusMenuItem>;

// (ias): the names of properties an item has lost.
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// (isvu): one event of a group.
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

// Registers the types above with Qt's D-Bus layer; call before the first menu is published.
void RegisterDBusMenuTypes();

// The menu of the icon of one share index. Item 0 is the root; items 1 to 8 are the menu's
// entries and separators in order. While the program's commands cannot run (Busy), every entry
// is published disabled. A chosen entry, and the menu's opening, reach the program from the
// event loop after the call has been answered.
class DBusMenu : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ Version)
    Q_PROPERTY(QString TextDirection READ TextDirection)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

  public:
    DBusMenu(int index, const TrayBackendEvents& events, QObject* parent = nullptr);

    uint Version() const { return 3; }
    QString TextDirection() const { return QStringLiteral("ltr"); }
    QString Status() const { return QStringLiteral("normal"); }
    QStringList IconThemePath() const { return {}; }

    // Asks whether the commands can run; when that changed since the desktops last read it,
    // tells them the entries' new state. Returns whether it changed.
    bool Refresh();

  public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   quotelark::DBusMenuLayoutItem& layout);
    quotelark::DBusMenuItemList GetGroupProperties(const QList<int>& ids,
                                                   const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const quotelark::DBusMenuEventList& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

  signals:
    void ItemsPropertiesUpdated(const quotelark::DBusMenuItemList& updatedProps,
                                const quotelark::DBusMenuItemKeysList& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

  private:
    static bool Known(int id);
    QVariantMap Properties(int id, const QStringList& names) const;
    // Handles one event; false for an unknown item.
    bool HandleEvent(int id, const QString& eventId);
    // The menu is opening: its share becomes the current one.
    void ReportOpening();

    int index_;
    TrayBackendEvents events_;
    bool enabled_ = true;  // the entries' state as last published
};

}  // namespace quotelark

Q_DECLARE_METATYPE(quotelark::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(quotelark::DBusMenuItem)
Q_DECLARE_METATYPE(quotelark::DBusMenuItemKeys)
Q_DECLARE_METATYPE(quotelark::DBusMenuEvent)
