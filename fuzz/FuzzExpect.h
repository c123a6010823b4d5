// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fuzz targets share.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quotelark::fuzz {

// A rule the input broke: the run ends here, and libFuzzer keeps the input as a crash.
inline void Expect(bool holds, const char* rule) {
    if (holds) return;
    std::fprintf(stderr, "fuzz rule broken: %s\n", rule);
    std::abort();
}

inline bool HoldsLineEnd(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The text with every blank, tab and line feed taken out: what the number reader skips.
inline std::string WithoutSkipped(std::string_view text) {
    std::string kept;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') kept.push_back(c);
    return kept;
}

}  // namespace quotelark::fuzz
