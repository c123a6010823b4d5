// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <variant>

#include "common/Flag.h"

namespace quotelark {

// A value that is either empty or holds a whole number, a flag or a text.
// Empty reads as 0 in arithmetic, as false in a flag test and as "" where text is expected.
class Untyped {
  public:
    Untyped() = default;

    static Untyped Number(std::int64_t value);
    static Untyped FromFlag(Flag value);
    static Untyped Text(std::string value);

    bool IsEmpty() const;
    std::int64_t AsNumber() const;  // a text reads as 0 unless it is a whole number
    bool AsFlag() const;            // non-zero number, or a non-empty text other than "0"
    std::string AsText() const;     // a number is written in decimal

    void Clear();

  private:
    std::variant<std::monostate, std::int64_t, std::string> value_;
};

}  // namespace quotelark
