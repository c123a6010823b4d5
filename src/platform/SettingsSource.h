// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>

namespace quotelark {

// Read-only access to the program's settings file (sections and keys).
class SettingsSource {
  public:
    virtual ~SettingsSource() = default;
    virtual std::optional<std::string> Read(const std::string& section, const std::string& key) = 0;
};

}  // namespace quotelark
