// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

namespace quotelark {

// A picture the tray host has loaded; 0 is "no picture".
using PictureHandle = std::uint32_t;
inline constexpr PictureHandle kNoPicture = 0;

// What happened with the mouse on a tray icon. RightUp is the right button released over the
// icon (the desktop's "context menu" request); the others only make the icon's share current.
enum class TrayMouse { Moved, LeftDown, LeftUp, LeftDoubleClick, RightDown, RightUp, MiddleUp };

// The commands of the icons' pop-up menu.
enum class MenuCommand { None, Refresh, Graph, Settings, About, Exit };

// What the tray host tells the program, and asks of it. Every event arrives from the event
// loop, after the desktop's call that reported it has been answered.
class TrayEvents {
  public:
    virtual ~TrayEvents() = default;
    virtual void OnTrayMouse(int index, TrayMouse what) = 0;

    // A menu that the desktop draws itself (a published menu): icon index's menu is opening.
    virtual void OnMenuOpening(int index) = 0;
    // A command was chosen in icon index's published menu.
    virtual void OnMenuCommand(int index, MenuCommand command) = 0;
    // Whether the menu's commands can be chosen now; a published menu shows its items
    // disabled while they cannot. Asked whenever a desktop reads the menu.
    virtual bool MenuCommandsEnabled() = 0;
};

// The notification area: one icon per share index, each with a picture and a tip.
// Failures to add, change or remove an icon are not reported.
class TrayHost {
  public:
    virtual ~TrayHost() = default;

    // Whether the desktop has a notification area at all.
    virtual bool Available() = 0;

    // The program's own icon picture, shown by a newly added icon.
    virtual PictureHandle ProgramPicture() = 0;
    // Loads an icon file; kNoPicture when it is missing or not a picture.
    virtual PictureHandle LoadPicture(const std::string& path) = 0;

    virtual void AddIcon(int index, PictureHandle picture, const std::string& tip) = 0;
    virtual void ModifyIcon(int index, PictureHandle picture, const std::string& tip) = 0;
    virtual void DeleteIcon(int index) = 0;
    // A short text that some desktops draw beside the icon (others ignore it); "" for none.
    virtual void SetLabel(int index, const std::string& label) = 0;
    // A second line under the tip that some desktops draw (the tooltip's text of a published
    // item); "" for none. The tip itself stays as it is.
    virtual void SetSubtitle(int index, const std::string& text) = 0;

    // Mouse notifications of every icon go to this sink (nullptr: dropped).
    virtual void SetEventSink(TrayEvents* sink) = 0;

    // Brings the program to the foreground so the pop-up menu gets the keyboard.
    virtual void BringToForeground() = 0;
    // Opens the pop-up menu with its top-left corner at the pointer. Returns when the menu
    // has closed, with the chosen command (None when it was dismissed).
    virtual MenuCommand PopupMenuAtPointer() = 0;
    // The answer of TrayEvents::MenuCommandsEnabled may have changed: published menus ask
    // again and tell their desktops when it did.
    virtual void MenuStateChanged() = 0;
};

}  // namespace quotelark
