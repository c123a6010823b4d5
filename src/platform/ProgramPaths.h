// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quotelark {

// Where the program's files are. Folders end with '/'.
struct ProgramPaths {
    std::string programFolder;  // the folder of the executable: icons and pictures
    std::string dataFolder;     // the share list and the settings file
    bool installed = false;     // the program folder is an installed program's
    std::string DataFile() const { return dataFolder + "quotelark.dat"; }
    std::string SettingsFile() const { return dataFolder + "quotelark.ini"; }
    std::string ProgramFile(const std::string& name) const { return programFolder + name; }
};

}  // namespace quotelark
