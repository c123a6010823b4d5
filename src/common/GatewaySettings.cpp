// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/GatewaySettings.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quotelark {

namespace {

// The word without blanks around it, in lower case.
std::string Word(const std::string& text) {
    // Taking unsigned char keeps bytes above 127 from reaching isspace as negative values, which
    // is undefined.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), blank);
    auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // For all-blank text begin sits at the end and end at the start, so this test yields an empty
    // word, not an inverted range.
    std::string word = begin < end ? std::string(begin, end) : std::string();
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

}  // namespace

GatewaySettings LoadGatewaySettings(SettingsSource& settings, bool installedProgram) {
    GatewaySettings gateway;
    // Returns before Mode is read, so the file cannot change an installed program's gateway.
    if (installedProgram) return gateway;
    if (auto value = settings.Read("Gateway", "Mode"); value && Word(*value) == "simulate") {
        gateway.Mode = GatewayMode::Simulated;
    }
    return gateway;
}

}  // namespace quotelark
