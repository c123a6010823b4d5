// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file on disk: where it is, and reading it as ssh reads a private key: a file
// that others may read is not used.
#include <functional>
#include <string>
#include <vector>

#include "SourcesSettings.h"

namespace quotelark::quoteserver {

// $XDG_CONFIG_HOME/quotelark/sources.ini, else $HOME/.config/quotelark/sources.ini (on Windows
// %APPDATA%\quotelark\sources.ini when neither is set); "" when none of them is set.
std::string DefaultSourcesFile(const std::function<const char*(const char*)>& environment);

struct LoadedSources {
    SourcesSettings settings;
    // What the gateway says once at its start: the file refused, bad lines; none of them
    // holds a key.
    std::vector<std::string> messages;
};

// The settings of the file. A file that is not there is no settings (and no message, unless
// 'named': the user named it); one that others can read gives no settings and a message.
LoadedSources LoadSourcesFile(const std::string& path, bool named);

// The settings of the file the user named (--sources), else of the usual one.
LoadedSources LoadUserSources(const std::string& named,
                              const std::function<const char*(const char*)>& environment);

// Why the file may not hold keys (its permissions let others read it); "" when it may.
std::string WhyNotPrivate(const std::string& path);

}  // namespace quotelark::quoteserver
