// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

namespace quotelark {

inline constexpr std::uint32_t kConnectionModem = 0x01;
inline constexpr std::uint32_t kConnectionLan = 0x02;
inline constexpr std::uint32_t kConnectionProxy = 0x04;

// The system's connection state, asked afresh at every call. 0 when the query fails.
class ConnectionState {
  public:
    virtual ~ConnectionState() = default;
    virtual std::uint32_t QueryFlags() = 0;
};

}  // namespace quotelark
