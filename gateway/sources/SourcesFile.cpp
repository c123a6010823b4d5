// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourcesFile.h"

#include <fstream>
#include <sstream>

namespace quotelark::quoteserver {

// Turns the user's settings file into settings and start-up messages. LoadUserSources chooses the
// path, a named one before the one built here from the environment, and LoadSourcesFile opens it,
// has WhyNotPrivate judge it and only then reads and parses it. A path that is empty, unreadable
// or refused gives empty settings.
std::string DefaultSourcesFile(const std::function<const char*(const char*)>& environment) {
    auto value = [&](const char* name) -> std::string {
        // An unset variable becomes "", as an empty one is, so both lead on to the next place;
        // building a std::string from a null pointer would be undefined.
        const char* text = environment ? environment(name) : nullptr;
        return text == nullptr ? std::string() : std::string(text);
    };
    // A relative value such as "conf" is passed over and HOME is tried.
    if (const std::string xdg = value("XDG_CONFIG_HOME"); !xdg.empty() && xdg.front() == '/') {
        return xdg + "/quotelark/sources.ini";
    }
    if (const std::string home = value("HOME"); !home.empty()) {
        return home + "/.config/quotelark/sources.ini";
    }
    if (const std::string appData = value("APPDATA"); !appData.empty()) {
        return appData + "\\quotelark\\sources.ini";
    }
    return {};
}

LoadedSources LoadSourcesFile(const std::string& path, bool named) {
    LoadedSources loaded;
    if (path.empty()) return loaded;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (named) loaded.messages.push_back(path + ": cannot be read; going on without keys");
        return loaded;
    }
    // Asked after the open, so a missing file has already left above, and before the read, so a
    // refused file's keys never reach the settings.
    if (const std::string why = WhyNotPrivate(path); !why.empty()) {
        loaded.messages.push_back(path + ": not used, as " + why +
                                  "; going on without keys. It holds keys: make it yours "
                                  "alone (chmod 600 '" +
                                  path + "')");
        return loaded;
    }
    std::ostringstream text;
    text << file.rdbuf();
    loaded.settings = ParseSourcesSettings(text.str());
    for (const std::string& problem : loaded.settings.problems) {
        loaded.messages.push_back(path + ", " + problem + "; skipped");
    }
    return loaded;
}

LoadedSources LoadUserSources(const std::string& named,
                              const std::function<const char*(const char*)>& environment) {
    if (!named.empty()) return LoadSourcesFile(named, true);
    return LoadSourcesFile(DefaultSourcesFile(environment), false);
}

}  // namespace quotelark::quoteserver
