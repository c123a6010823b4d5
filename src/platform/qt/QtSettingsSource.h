// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "platform/SettingsSource.h"

namespace quotelark {

// The settings file in INI form ([Section] and key=value lines); section and key names in any
// case. A missing file, section or key gives nothing.
class QtSettingsSource : public SettingsSource {
  public:
    explicit QtSettingsSource(std::string file);
    std::optional<std::string> Read(const std::string& section, const std::string& key) override;

  private:
    std::string file_;
};

}  // namespace quotelark
