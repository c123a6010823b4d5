#pragma once
#include <QString>

#include "platform/ProgramPaths.h"

namespace quotelark {

// The program folder is the folder of the executable. The share list and the settings file lie
// there when that folder can be written and is no installed program's (which holds the marker
// kInstalledMarker); otherwise they lie in the user's application data folder, which is made
// when missing.
ProgramPaths ResolveProgramPaths();

// The same rule for a given program folder and user data folder (both without a final '/').
ProgramPaths ResolveProgramPaths(const QString& programFolder, const QString& userDataFolder);

// The user's runtime folder as Qt finds it. Qt warns on every look-up while XDG_RUNTIME_DIR is
// not set, so the answer is kept, and looked up again only when the variable changes.
QString RuntimeFolder();

}  // namespace quotelark
