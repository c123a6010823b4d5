// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/TrayHost.h"

namespace quotelark {

// One item of the icons' pop-up menu.
struct TrayMenuItem {
    const char* objectName;
    const char* caption;  // nullptr: a separator
    MenuCommand command;
};

// The pop-up menu's items, in order: the menu the program draws and the menu it publishes for
// desktops that draw menus themselves are both made from this list.
inline constexpr TrayMenuItem kTrayMenuItems[] = {
    {"mnuRefresh", "Refresh", MenuCommand::Refresh},
    {"mnusep3", nullptr, MenuCommand::None},
    {"mnuChart", "Graph", MenuCommand::Graph},
    {"mnuSettings", "Settings", MenuCommand::Settings},
    {"mnusep", nullptr, MenuCommand::None},
    {"mnuAbout", "About", MenuCommand::About},
    {"mnusep2", nullptr, MenuCommand::None},
    {"mnuExit", "Exit", MenuCommand::Exit},
};

}  // namespace quotelark
