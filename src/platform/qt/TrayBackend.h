// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

#include "platform/TrayHost.h"

namespace quotelark {

// What a tray back-end reports, and asks. Each report is made from the event loop, after the
// desktop's call that brought it has been answered.
struct TrayBackendEvents {
    std::function<void(int index, TrayMouse what)> mouse;
    std::function<void(int index)> menuOpening;
    std::function<void(int index, MenuCommand command)> menuCommand;
    std::function<bool()> commandsEnabled;
};

// One kind of tray icon, one icon per share index, each with its picture and its tip. The tray
// host chooses one back-end when it finds the notification area and keeps it for the program's
// life. A back-end passes a change on to the desktop only when there is one: the same picture
// (the same QIcon::cacheKey()) or the same tip again sends nothing. A removed icon leaves the
// desktop and can be added again.
class TrayBackend {
  public:
    virtual ~TrayBackend() = default;
    virtual void Add(int index, const QIcon& picture, const QString& tip) = 0;
    // Only an added icon changes.
    virtual void Modify(int index, const QIcon& picture, const QString& tip) = 0;
    virtual void Delete(int index) = 0;
    // A short text drawn beside the icon, where the desktop draws one.
    virtual void SetLabel(int index, const QString& label) = 0;
    // A second line of the tooltip, where the desktop draws one.
    virtual void SetSubtitle(int index, const QString& text) = 0;
    // The menu's commands may have become available or unavailable (commandsEnabled): a
    // back-end whose desktop draws the menu tells it.
    virtual void MenuStateChanged() = 0;
    // A desktop notification about share index, sent the way this back-end's desktop takes
    // one; the icon's picture and tip stay as they are. Nothing when the desktop has no way.
    virtual void Notify(int index, const QString& title, const QString& text) = 0;
};

// The items the program publishes on the desktop's bus itself (StatusNotifierItems with their
// menus), where the session has a watcher with a host; nullptr elsewhere, and where this build
// has no D-Bus, so that Qt's own tray icon is used.
std::unique_ptr<TrayBackend> PublishTray(TrayBackendEvents events);

}  // namespace quotelark
