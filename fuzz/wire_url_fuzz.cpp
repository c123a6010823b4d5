// SPDX-License-Identifier: GPL-3.0-or-later
// An address as the settings file and a share entry make it up: the whole input. Its wire form
// must be a valid request target that stands for the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzExpect.h"
#include "WireCheck.h"
#include "common/WireUrl.h"

using namespace quotelark;
using fuzz::Expect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    const std::string wire = fuzz::CheckedWireUrl(url);
    Expect(WireUrl(wire) == wire, "a wire form goes out as it is");

    bool plain = true;
    for (char c : url)
        plain = plain && c != '%' && !fuzz::NotForTheWire(static_cast<unsigned char>(c));
    if (plain) Expect(wire == url, "an address with nothing to escape goes out unchanged");

    // Whatever an address ends with, its escapes stay inside it.
    const std::string_view path = "/investor/quotes/quotes.asp?Symbol=GB%3AABC";
    Expect(WireUrl(std::string(url) + std::string(path)) == wire + std::string(path),
           "a path after the address goes out unchanged");
    return 0;
}
