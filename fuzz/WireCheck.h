// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks of the wire form of an address.
#include <cstddef>
#include <string>
#include <string_view>

#include "FuzzExpect.h"
#include "common/WireUrl.h"

namespace quotelark::fuzz {

inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes an address stands for: each "%" with two hex digits is the byte they name; any
// other byte, a "%" without two hex digits included, stands for itself.
inline std::string Decoded(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// Bytes that cannot stand in a request line as they are.
inline bool NotForTheWire(unsigned char c) {
    return c <= 0x20 || c >= 0x7F ||
           std::string_view("#\"<>\\^`{|}").find(char(c)) != std::string_view::npos;
}

// The wire form of the address: a valid request target standing for the same bytes.
inline std::string CheckedWireUrl(std::string_view url) {
    const std::string wire = WireUrl(url);
    for (std::size_t i = 0; i < wire.size(); ++i) {
        Expect(!NotForTheWire(static_cast<unsigned char>(wire[i])),
               "only request-line bytes go out");
        if (wire[i] == '%') {
            Expect(i + 2 < wire.size() && HexValue(wire[i + 1]) >= 0 && HexValue(wire[i + 2]) >= 0,
                   "every % begins an escape");
        }
    }
    Expect(wire.size() <= 3 * url.size(), "at most three bytes for one");
    Expect(Decoded(wire) == Decoded(url), "the wire form stands for the same bytes");
    return wire;
}

}  // namespace quotelark::fuzz
