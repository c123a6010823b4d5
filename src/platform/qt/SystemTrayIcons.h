// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QSystemTrayIcon>
#include <map>
#include <memory>

#include "platform/qt/TrayBackend.h"

namespace quotelark {

// The tray back-end of Qt's own tray icon: one QSystemTrayIcon per share index (an XEmbed icon
// on X11 desktops without a StatusNotifierItem host, the system's tray elsewhere). Qt's icon has
// no label and no published menu: the pop-up menu is the program's own. A removed icon is
// hidden and kept for the next add, so an icon whose own signal is being handled is never
// destroyed under it.
class SystemTrayIcons : public TrayBackend {
  public:
    explicit SystemTrayIcons(TrayBackendEvents events);
    ~SystemTrayIcons() override;
    SystemTrayIcons(const SystemTrayIcons&) = delete;
    SystemTrayIcons& operator=(const SystemTrayIcons&) = delete;

    void Add(int index, const QIcon& picture, const QString& tip) override;
    void Modify(int index, const QIcon& picture, const QString& tip) override;
    void Delete(int index) override;
    void SetLabel(int, const QString&) override {}
    void SetSubtitle(int, const QString&) override {}
    void MenuStateChanged() override {}
    // Through the desktop's notification service where there is one (NotifyDesktop), else as
    // the icon's own message.
    void Notify(int index, const QString& title, const QString& text) override;

    // The icon of a share index, nullptr when none was ever added.
    QSystemTrayIcon* Icon(int index) const;
    // What a Qt activation means as a mouse event on the icon.
    static TrayMouse MouseFor(QSystemTrayIcon::ActivationReason reason);

  private:
    // The picture is set only when it is another one: Qt redraws the icon on every set.
    static void Show(QSystemTrayIcon& icon, const QIcon& picture, const QString& tip);

    TrayBackendEvents events_;
    std::map<int, std::unique_ptr<QSystemTrayIcon>> icons_;
};

}  // namespace quotelark
