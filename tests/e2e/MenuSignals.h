#pragma once
// Listens, as a panel does, to the signals of the published menus: a panel that keeps a menu it
// has read learns from ItemsPropertiesUpdated that entries changed (say, became disabled).

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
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
    // Listens to ItemsPropertiesUpdated of every menu on the bus.
    bool Listen();
    const std::vector<MenuChange>& Changes() const { return changes_; }

  public slots:
    void Record(const QDBusMessage& message);

  private:
    QDBusConnection connection_;
    std::vector<MenuChange> changes_;
};

}  // namespace quotelark::e2e
