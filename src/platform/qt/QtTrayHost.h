// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QIcon>
#include <QMenu>
#include <memory>
#include <string>

#include "platform/TrayHost.h"
#include "platform/qt/PictureStore.h"
#include "platform/qt/TrayBackend.h"

namespace quotelark {

// The notification area through Qt. It keeps the pictures (PictureStore), the pop-up menu and
// the events, and hands the icons to one tray back-end chosen when the notification area is
// found: where the desktop's panel shows StatusNotifierItems (a watcher with a host on the
// session bus), the items the program publishes itself, with their menu for panels that draw
// it and a label beside the icon; elsewhere Qt's own tray icon (SystemTrayIcons). The pop-up
// menu opens when a desktop asks for it, whichever back-end reported the click. Mouse events
// reach the sink from the event loop, after the desktop's call that reported them has been
// answered.
class QtTrayHost : public TrayHost {
  public:
    static constexpr int kDefaultGraceMs = 10000;

    // programFolder ends with '/' and holds the program icon "quotelark.ico". graceMs: how long
    // Available() waits for a notification area that is not there yet (a desktop still
    // starting).
    explicit QtTrayHost(std::string programFolder, int graceMs = kDefaultGraceMs);
    ~QtTrayHost() override;
    QtTrayHost(const QtTrayHost&) = delete;
    QtTrayHost& operator=(const QtTrayHost&) = delete;

    bool Available() override;
    PictureHandle ProgramPicture() override;
    PictureHandle LoadPicture(const std::string& path) override;
    void AddIcon(int index, PictureHandle picture, const std::string& tip) override;
    void ModifyIcon(int index, PictureHandle picture, const std::string& tip) override;
    void DeleteIcon(int index) override;
    void SetLabel(int index, const std::string& label) override;
    void SetSubtitle(int index, const std::string& text) override;
    void SetEventSink(TrayEvents* sink) override;
    void BringToForeground() override;
    MenuCommand PopupMenuAtPointer() override;
    void MenuStateChanged() override;

    // The back-end that shows the icons, chosen on first use (Available() or the first add).
    TrayBackend& Backend();
    // Whether the icons are published on the desktop's bus by the program itself.
    bool Published();
    // The pop-up menu (made on first use); its items react to the left mouse button only.
    QMenu& Menu();
    // The picture a handle stands for; a transparent picture for kNoPicture or an unknown one.
    const QIcon& Picture(PictureHandle handle) const { return pictures_.Picture(handle); }
    PictureStore& Pictures() { return pictures_; }

  private:
    TrayBackendEvents Events();

    std::string programFolder_;
    int graceMs_;
    bool trayFound_ = false;
    bool foregroundWanted_ = false;
    bool published_ = false;
    TrayEvents* sink_ = nullptr;
    PictureStore pictures_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<TrayBackend> backend_;
};

}  // namespace quotelark
