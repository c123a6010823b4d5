// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Notifier.h"
#include "platform/qt/QtTrayHost.h"

namespace quotelark {

// Desktop notifications through the tray's back-end, which sends them the way its desktop
// takes them (TrayBackend::Notify). With no notification service they fail quietly.
class QtNotifier : public Notifier {
  public:
    explicit QtNotifier(QtTrayHost& trayHost);

    void Notify(int index, const std::string& title, const std::string& text) override;

  private:
    QtTrayHost& trayHost_;
};

}  // namespace quotelark
