// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/WireUrl.h"

namespace quotelark {

namespace {

// Percent-encodes an address in one pass: NeedsEscape judges the byte at a position, looking ahead
// only after '%', and WireUrl copies that byte or writes its escape.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool NeedsEscape(std::string_view url, std::size_t at) {
    const auto byte = static_cast<unsigned char>(url[at]);
    if (byte <= 0x20 || byte >= 0x7F || byte == '#') return true;
    // Not allowed anywhere in an address; sent as they are they would make it invalid.
    if (std::string_view("\"<>\\^`{|}").find(char(byte)) != std::string_view::npos) return true;
    if (byte == '%') {
        // The size test must come first, as it keeps both reads inside the text; a final "%4"
        // becomes "%254".
        return at + 2 >= url.size() || !IsHexDigit(url[at + 1]) || !IsHexDigit(url[at + 2]);
    }
    return false;
}

}  // namespace

std::string WireUrl(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string wire;
    wire.reserve(url.size());
    for (std::size_t at = 0; at < url.size(); ++at) {
        if (!NeedsEscape(url, at)) {
            wire += url[at];
            continue;
        }
        // Unsigned, so that both halves index kHex from 0 to 15: byte 0xE9 becomes "%E9".
        const auto byte = static_cast<unsigned char>(url[at]);
        wire += '%';
        wire += kHex[byte >> 4];
        wire += kHex[byte & 0x0F];
    }
    return wire;
}

}  // namespace quotelark
