// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

namespace quotelark {

// Flags are 16-bit signed integers: -1 for true, 0 for false.
using Flag = std::int16_t;
inline constexpr Flag kTrue = -1;
inline constexpr Flag kFalse = 0;

constexpr Flag ToFlag(bool value) { return value ? kTrue : kFalse; }
constexpr bool IsTrue(Flag flag) { return flag != kFalse; }

}  // namespace quotelark
