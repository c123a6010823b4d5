// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the local quote gateway (quotelark-quoteserver) listens unless told otherwise: the
// program's default addresses and the gateway's default port, from one number.

#define QUOTELARK_GATEWAY_PORT 8642
#define QUOTELARK_GATEWAY_TEXT_(x) #x
#define QUOTELARK_GATEWAY_TEXT(x) QUOTELARK_GATEWAY_TEXT_(x)

namespace quotelark {
inline constexpr int kGatewayPort = QUOTELARK_GATEWAY_PORT;
// "127.0.0.1:8642"
inline constexpr const char* kGatewayHostPort =
    "127.0.0.1:" QUOTELARK_GATEWAY_TEXT(QUOTELARK_GATEWAY_PORT);
// "http://127.0.0.1:8642"
inline constexpr const char* kGatewayAddress =
    "http://127.0.0.1:" QUOTELARK_GATEWAY_TEXT(QUOTELARK_GATEWAY_PORT);
}  // namespace quotelark
