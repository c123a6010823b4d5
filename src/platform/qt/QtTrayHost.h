#pragma once
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/TrayHost.h"
#include "platform/qt/PublishedTray.h"

namespace quotelark {

// The notification area through Qt: one QSystemTrayIcon per share index, and the pop-up menu.
// Where the desktop's panel shows StatusNotifierItems (a watcher with a host on the session
// bus), the icons are instead published by the program itself (PublishTray), with their menu
// for panels that draw it and a label beside the icon; the pop-up menu then still opens when a
// desktop asks the item for it (ContextMenu).
// A removed icon is hidden and kept for the next add, so an icon whose own signal is being
// handled is never destroyed under it. Mouse events reach the sink from the event loop, after
// the desktop's call that reported them has been answered.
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
    void SetEventSink(TrayEvents* sink) override;
    void BringToForeground() override;
    MenuCommand PopupMenuAtPointer() override;
    void MenuStateChanged() override;

    // Whether the icons are published on the desktop's bus by the program itself (decided when
    // Available() finds the notification area).
    bool Published() const { return published_ != nullptr; }

    // The icon of a share index, nullptr when none was ever added.
    QSystemTrayIcon* Icon(int index) const;
    // The pop-up menu (made on first use); its items react to the left mouse button only.
    QMenu& Menu();
    // The picture a handle stands for; a transparent picture for kNoPicture or an unknown one.
    QIcon Picture(PictureHandle handle) const;

    // What a Qt activation means as a mouse event on the icon.
    static TrayMouse MouseFor(QSystemTrayIcon::ActivationReason reason);
    // The picture drawn when the program icon file cannot be read.
    static QIcon DrawnProgramPicture();

  private:
    QIcon ReadIconFile(const std::string& path) const;
    PictureHandle Remember(const std::string& path, const QIcon& icon);

    std::string programFolder_;
    int graceMs_;
    bool trayFound_ = false;
    bool foregroundWanted_ = false;
    TrayEvents* sink_ = nullptr;
    PictureHandle programPicture_ = kNoPicture;
    std::vector<QIcon> pictures_;                   // handle h is pictures_[h - 1]
    std::map<std::string, PictureHandle> handles_;  // one handle per file path
    std::vector<std::unique_ptr<QSystemTrayIcon>> icons_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<PublishedTray> published_;
};

}  // namespace quotelark
