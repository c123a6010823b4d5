#pragma once
#include "platform/Notifier.h"
#include "platform/qt/QtTrayHost.h"

namespace quotelark {

// Desktop notifications through Qt. On Linux and the other freedesktop systems the message goes
// straight to the desktop's notification service (org.freedesktop.Notifications on the session
// bus), the service Qt's own tray message uses there: Qt's tray message would also put the
// share's StatusNotifierItem into its attention state and swap the item's tip for the message
// while it shows, and the icons' pictures and tips are to stay exactly as they are. Elsewhere
// the share's tray icon shows the message (QSystemTrayIcon::showMessage). The call is sent
// without waiting for an answer; with no notification service it fails quietly.
class QtNotifier : public Notifier {
  public:
    // The message names the program by its title and its desktop entry, whose name is also
    // the program icon's.
    explicit QtNotifier(QtTrayHost& trayHost);

    void Notify(int index, const std::string& title, const std::string& text) override;

  private:
    QtTrayHost& trayHost_;
};

}  // namespace quotelark
