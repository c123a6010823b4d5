// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Listens, as a panel does, to the signals of the published menus and labels: a panel that
// keeps a menu it has read learns from ItemsPropertiesUpdated that entries changed (say, became
// disabled), and one that draws labels learns a new one from XAyatanaNewLabel.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace quotelark::e2e {

// The "enabled" values one ItemsPropertiesUpdated signal gave, by entry id.
struct MenuChange {
    QString service;
    std::vector<std::pair<int, bool>> enabled;
};

class MenuSignals : public QObject {
    Q_OBJECT
  public:
    explicit MenuSignals(const QDBusConnection& connection);
    // Listens to ItemsPropertiesUpdated of every menu and XAyatanaNewLabel of every item.
    bool Listen();
    const std::vector<MenuChange>& Changes() const { return changes_; }
    const QStringList& Labels() const { return labels_; }

  public slots:
    void Record(const QDBusMessage& message);
    void RecordLabel(const QDBusMessage& message);

  private:
    QDBusConnection connection_;
    std::vector<MenuChange> changes_;
    QStringList labels_;
};

}  // namespace quotelark::e2e
