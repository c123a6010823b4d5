// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/AlertSettings.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quotelark {

namespace {

std::string Trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), blank);
    auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return begin < end ? std::string(begin, end) : std::string();
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

AlertSettings LoadAlertSettings(SettingsSource& settings) {
    AlertSettings alerts;
    if (auto value = settings.Read("Alerts", "Notify")) {
        // 0 turns notifications off, and so do the words people write for it; any other
        // value leaves them on, as a missing key does.
        const std::string word = Lower(Trimmed(*value));
        if (word == "0" || word == "false" || word == "no" || word == "off") alerts.Notify = false;
    }
    return alerts;
}

}  // namespace quotelark
