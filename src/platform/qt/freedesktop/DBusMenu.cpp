// SPDX-License-Identifier: GPL-3.0-or-later
#include "DBusMenu.h"

#include <QDBusMetaType>
#include <QTimer>
#include <iterator>

#include "platform/qt/QtDiagnostics.h"
#include "platform/qt/TrayMenu.h"

namespace quotelark {

namespace {

// Answers a panel's menu calls from kTrayMenuItems and turns its events into calls to the
// program's callbacks. The stream operators fix how each type is laid out on D-Bus and need
// RegisterDBusMenuTypes to have run. Calls that read the menu go through Refresh first, so
// enabled_ holds the state the reply is built from, and Known guards each id that comes from
// outside. Clicks and openings are put off to the event loop, so a reply never waits for the
// program.
constexpr int kRootId = 0;
constexpr int kItemCount = static_cast<int>(std::size(kTrayMenuItems));

// Valid for ids 1 to kItemCount only, so callers rule out the root and unknown ids first. Id 3
// gives entry 2 of the table, "mnuChart"; id 0 would read before its start.
const TrayMenuItem& ItemOf(int id) { return kTrayMenuItems[id - 1]; }

}  // namespace

// A D-Bus signature cannot contain itself, so each child travels inside a variant, and marshalling
// that variant comes back to this operator for the child.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    // The element type is named up front so that an item without children still sends a
    // well-formed empty array of variants.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

// Reads the fields in the order operator<< writes them; the two must change together, as with each
// pair below.
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // Qt hands over a structure found inside a variant as a QDBusArgument still to be read, so
        // the child is unpacked here by a recursive call.
        const QDBusArgument nested = child.variant().value<QDBusArgument>();
        DBusMenuLayoutItem childItem;
        nested >> childItem;
        item.children.append(childItem);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item) {
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item) {
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

// Element types come before their lists, because a list's D-Bus signature is built from that of
// its element.
void RegisterDBusMenuTypes() {
    qDBusRegisterMetaType<DBusMenuLayoutItem>();
    qDBusRegisterMetaType<DBusMenuItem>();
    qDBusRegisterMetaType<DBusMenuItemList>();
    qDBusRegisterMetaType<DBusMenuItemKeys>();
    qDBusRegisterMetaType<DBusMenuItemKeysList>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<DBusMenuEventList>();
    // The signals are relayed by the type names they are declared with.
    qRegisterMetaType<DBusMenuItemList>("quotelark::DBusMenuItemList");
    qRegisterMetaType<DBusMenuItemKeysList>("quotelark::DBusMenuItemKeysList");
    qRegisterMetaType<DBusMenuEventList>("quotelark::DBusMenuEventList");
}

// Takes the current state at once, so that the first Refresh announces a real change only. Without
// a commandsEnabled callback the entries count as enabled.
DBusMenu::DBusMenu(int index, const TrayBackendEvents& events, QObject* parent)
    : QObject(parent), index_(index), events_(events) {
    enabled_ = !events_.commandsEnabled || events_.commandsEnabled();
}

// Accepts the root, 0, up to the last table entry, 8; ItemOf relies on this check having been
// made.
bool DBusMenu::Known(int id) { return id >= kRootId && id <= kItemCount; }

// Builds the item's full set, then keeps the names asked for; no names means all of them. A name
// the item lacks is left out without an error: "label" asked of separator 2 gives an empty map.
// The id must be a known one.
QVariantMap DBusMenu::Properties(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == kRootId) {
        all.insert("children-display", QStringLiteral("submenu"));
    } else if (!ItemOf(id).caption) {
        all.insert("type", QStringLiteral("separator"));
        all.insert("visible", true);
    } else {
        all.insert("label", QString::fromLatin1(ItemOf(id).caption));
        all.insert("enabled", enabled_);
        all.insert("visible", true);
    }
    if (names.isEmpty()) return all;
    QVariantMap wanted;
    for (const QString& name : names)
        if (all.contains(name)) wanted.insert(name, all.value(name));
    return wanted;
}

// Compares the program's answer with the state last published and signals only on a difference.
// The signal lists the entries but not the separators, which carry no "enabled": ids 1, 3, 4, 6
// and 8.
bool DBusMenu::Refresh() {
    const bool enabled = !events_.commandsEnabled || events_.commandsEnabled();
    if (enabled == enabled_) return false;
    // Stored before the signal goes out, since the list below is filled from it.
    enabled_ = enabled;
    DBusMenuItemList changed;
    for (int id = 1; id <= kItemCount; ++id)
        if (ItemOf(id).caption) changed.append({id, {{"enabled", enabled_}}});
    emit ItemsPropertiesUpdated(changed, {});
    return true;
}

// The tree is one level deep, so any depth but 0, negative ones included, returns all the
// children. After an error reply Qt sends no normal reply, so the 0 returned never reaches the
// caller.
uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         DBusMenuLayoutItem& layout) {
    if (!Known(parentId)) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(parentId));
        return 0;
    }
    Refresh();
    layout = {parentId, Properties(parentId, propertyNames), {}};
    if (parentId == kRootId && recursionDepth != 0) {
        for (int id = 1; id <= kItemCount; ++id)
            layout.children.append({id, Properties(id, propertyNames), {}});
    }
    return 1;  // the layout never changes: one revision
}

// Unknown ids are dropped from the answer rather than failing the whole call.
DBusMenuItemList DBusMenu::GetGroupProperties(const QList<int>& ids,
                                              const QStringList& propertyNames) {
    Refresh();
    DBusMenuItemList items;
    for (int id : ids)
        if (Known(id)) items.append({id, Properties(id, propertyNames)});
    return items;
}

// An unknown id yields an empty map, so it ends in the same error as a property the item lacks.
QDBusVariant DBusMenu::GetProperty(int id, const QString& name) {
    Refresh();
    const QVariantMap properties = Known(id) ? Properties(id, {}) : QVariantMap();
    if (!properties.contains(name)) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("menu item %1 has no property %2").arg(id).arg(name));
        return {};
    }
    return QDBusVariant(properties.value(name));
}

void DBusMenu::ReportOpening() {
    // With this object as the timer's context, the call is dropped if the menu is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (events_.menuOpening) events_.menuOpening(index_);
    });
}

// True means that the item exists, not that something happened: a click on a separator or an event
// of another kind is accepted and ignored. Known comes first because ItemOf does not check its id.
bool DBusMenu::HandleEvent(int id, const QString& eventId) {
    if (!Known(id)) return false;
    // Acted on from the event loop, once the call has been answered: a command may open a
    // modal window or wait for a transfer.
    if (eventId == QLatin1String("clicked") && id != kRootId && ItemOf(id).caption) {
        const MenuCommand command = ItemOf(id).command;
        qCDebug(lcTray).noquote()
            << QStringLiteral("icon %1: menu entry %2 chosen").arg(index_).arg(id);
        QTimer::singleShot(0, this, [this, command] {
            if (events_.menuCommand) events_.menuCommand(index_, command);
        });
    } else if (eventId == QLatin1String("opened") && id == kRootId) {
        ReportOpening();
    }
    return true;
}

void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!HandleEvent(id, eventId))
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(id));
}

// Returns the ids that failed, and turns into an error only when all of them did. Events for 3 and
// 99 give the list [99]; an event for 99 alone gives an error. An empty group is no error.
QList<int> DBusMenu::EventGroup(const DBusMenuEventList& events) {
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events)
        if (!HandleEvent(event.id, event.eventId)) idErrors.append(event.id);
    if (!events.isEmpty() && idErrors.size() == events.size())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such menu items"));
    return idErrors;
}

// The result tells the panel whether the entries changed, in which case Refresh has signalled the
// new state too.
bool DBusMenu::AboutToShow(int id) {
    if (!Known(id)) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(id));
        return false;
    }
    if (id == kRootId) ReportOpening();
    return Refresh();
}

QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    QList<int> updatesNeeded;
    bool opening = false;
    for (int id : ids) {
        if (!Known(id)) {
            idErrors.append(id);
            continue;
        }
        opening = opening || id == kRootId;
    }
    // Reported once, however often the root occurs in the list.
    if (opening) ReportOpening();
    // Refresh is asked once for the whole group: a second call would find the state already stored
    // and return false. One change touches the entries' shared state, so every known id is then
    // returned.
    if (Refresh()) {
        for (int id : ids)
            if (Known(id)) updatesNeeded.append(id);
    }
    return updatesNeeded;
}

}  // namespace quotelark
