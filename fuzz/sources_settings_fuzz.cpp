// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the reader of the gateway's settings file takes any bytes. It must return,
// never throw or read out of bounds, and what it gives must hold together: keys only for the
// sources that take one and never empty, each order a list of sources without repeats, and no
// more problems than lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "SourcesSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace quotelark::quoteserver;

    const SourcesSettings settings = ParseSourcesSettings(text);
    for (const auto& [source, key] : settings.keys) {
        if (key.empty() || source == SourceId::Yahoo || source == SourceId::Nasdaq) {
            __builtin_trap();
        }
    }
    for (const auto& [country, order] : settings.order) {
        if (order.empty()) __builtin_trap();
        if (country != "*" && country.size() != 2) __builtin_trap();
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (std::count(order.begin(), order.end(), order[i]) != 1) __builtin_trap();
        }
    }
    const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
    if (static_cast<long>(settings.problems.size()) > lines) __builtin_trap();
    if (settings.OrderFor("US").empty() || settings.OrderFor("ZZ").empty()) __builtin_trap();
    return 0;
}
