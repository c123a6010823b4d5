// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string_view>

namespace quotelark {

// The parts of the program a diagnostic line comes from.
enum class Subsystem { Transfer, Update, Files, Tray };

// Debug lines tell what happened; warnings tell what went wrong.
enum class Severity { Debug, Warning };

// The program's log: lines for a person finding out why something did not work. Nothing the
// program does depends on whether or where they are written.
class Diagnostics {
  public:
    virtual ~Diagnostics() = default;
    virtual void Report(Subsystem subsystem, Severity severity, std::string_view text) = 0;
};

}  // namespace quotelark
