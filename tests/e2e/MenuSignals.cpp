// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuSignals.h"

#include <QDBusArgument>
#include <QVariantMap>

namespace quotelark::e2e {

// Collects menu and label signals from the bus for tests to read later. Listen subscribes the two
// slots, and each arriving signal is then appended in order to changes_ or labels_. Nothing is
// recorded before Listen or without a running event loop.
MenuSignals::MenuSignals(const QDBusConnection& connection) : connection_(connection) {}

bool MenuSignals::Listen() {
    // The empty service and path match any sender and object, so icons that appear later are heard
    // too.
    return connection_.connect(QString(), QString(), "com.canonical.dbusmenu",
                               "ItemsPropertiesUpdated", this, SLOT(Record(QDBusMessage))) &&
           connection_.connect(QString(), QString(), "org.kde.StatusNotifierItem",
                               "XAyatanaNewLabel", this, SLOT(RecordLabel(QDBusMessage)));
}

void MenuSignals::RecordLabel(const QDBusMessage& message) {
    if (!message.arguments().isEmpty()) labels_ << message.arguments().constFirst().toString();
}

void MenuSignals::Record(const QDBusMessage& message) {
    if (message.arguments().isEmpty()) return;
    // a(ia{sv}): the entries whose properties changed.
    const QDBusArgument updated = message.arguments().constFirst().value<QDBusArgument>();
    MenuChange change{message.service(), {}};
    // The argument is const, which selects QDBusArgument's reading overloads; the begin and end
    // calls must mirror the a(ia{sv}) nesting.
    updated.beginArray();
    while (!updated.atEnd()) {
        int id = 0;
        QVariantMap properties;
        updated.beginStructure();
        updated >> id >> properties;
        updated.endStructure();
        // Entries (1, enabled=false) and (3, label only) leave just the pair (1, false); a signal
        // without any such value is still recorded, with an empty list.
        if (properties.contains("enabled"))
            change.enabled.emplace_back(id, properties.value("enabled").toBool());
    }
    updated.endArray();
    changes_.push_back(change);
}

}  // namespace quotelark::e2e
