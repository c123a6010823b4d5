// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <string>

#include "platform/ProgramPaths.h"

namespace quotelark {

// The program folder is the folder of the executable. The share list and the settings file lie
// there when that folder can be written and is no installed program's (which holds the marker
// kInstalledMarker); otherwise they lie in the user's application data folder, which is made
// when missing.
ProgramPaths ResolveProgramPaths();

// The same rule for a given program folder and user data folder (both without a final '/').
ProgramPaths ResolveProgramPaths(const QString& programFolder, const QString& userDataFolder);

// The program's helper program of that name beside it (the gateway, the splash window's
// process), with the system's suffix for programs (".exe" on Windows, none on Unix).
std::string HelperProgramFile(const ProgramPaths& paths, const char* name);

// Whether files can be made in the folder, asked of the system (unix/, windows/): on Windows
// by making one, as the folder's access list and not its read-only attribute decides.
bool FolderWritable(const QString& folder);

// The user's runtime folder as Qt finds it. Qt warns on every look-up while XDG_RUNTIME_DIR is
// not set, so the answer is kept, and looked up again only when the variable changes.
QString RuntimeFolder();

}  // namespace quotelark
