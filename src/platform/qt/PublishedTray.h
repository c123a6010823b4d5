#pragma once
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

#include "platform/TrayHost.h"

namespace quotelark {

// What the published icons report, and ask. Each report is made from the event loop, after the
// desktop's call that brought it has been answered.
struct PublishedTrayEvents {
    std::function<void(int index, TrayMouse what)> mouse;
    std::function<void(int index)> menuOpening;
    std::function<void(int index, MenuCommand command)> menuCommand;
    std::function<bool()> commandsEnabled;
};

// Tray icons that the program publishes on the desktop's bus itself, each with its picture, its
// tip, its label and its menu, for desktops whose panels draw the items (and their menus)
// themselves. A removed icon leaves the desktop and can be added again.
class PublishedTray {
  public:
    virtual ~PublishedTray() = default;
    virtual void Add(int index, const QIcon& picture, const QString& tip) = 0;
    virtual void Modify(int index, const QIcon& picture, const QString& tip) = 0;
    virtual void Delete(int index) = 0;
    virtual void SetLabel(int index, const QString& label) = 0;
    // Asks commandsEnabled again and tells the desktops that show a menu when it changed.
    virtual void MenuStateChanged() = 0;
};

// The published tray where this desktop has a host for it (a StatusNotifierItem watcher with a
// host, on Linux and the other freedesktop systems); nullptr elsewhere, where Qt's own tray
// icon is used.
std::unique_ptr<PublishedTray> PublishTray(PublishedTrayEvents events);

}  // namespace quotelark
