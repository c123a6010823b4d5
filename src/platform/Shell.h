// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quotelark {

// The desktop's browser.
class Shell {
  public:
    virtual ~Shell() = default;
    // Opens a web address (a host name, or an http or https address). Nothing is reported.
    virtual void OpenAddress(const std::string& address) = 0;
};

}  // namespace quotelark
