// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Records the program's diagnostic lines.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Diagnostics.h"

namespace quotelark::fakes {

// Appends each report to a public list in call order, unfiltered, so a test can compare whole
// entries with ==.
class FakeDiagnostics : public Diagnostics {
  public:
    struct Line {
        Subsystem subsystem;
        Severity severity;
        std::string text;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> lines;

    void Report(Subsystem subsystem, Severity severity, std::string_view text) override {
        // Copies the viewed text, since the caller's buffer may be gone when a test reads the
        // entry.
        lines.push_back({subsystem, severity, std::string(text)});
    }
};

}  // namespace quotelark::fakes
