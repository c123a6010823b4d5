// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Untyped.h"

#include <charconv>

namespace quotelark {

// Keeps one variant that is empty, a number or a text; each reader tries the number first, then
// the text, and otherwise gives its type's empty result.
Untyped Untyped::Number(std::int64_t value) {
    Untyped u;
    u.value_ = value;
    return u;
}

Untyped Untyped::FromFlag(Flag value) { return Number(value); }

Untyped Untyped::Text(std::string value) {
    Untyped u;
    u.value_ = std::move(value);
    return u;
}

bool Untyped::IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }

std::int64_t Untyped::AsNumber() const {
    if (const auto* n = std::get_if<std::int64_t>(&value_)) return *n;
    if (const auto* s = std::get_if<std::string>(&value_)) {
        std::int64_t n = 0;
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
        // The whole text must be used up: "12" gives 12, while "12a", " 12", "+5" and a number too
        // large for 64 bits end as 0.
        if (ec == std::errc() && end == s->data() + s->size()) return n;
    }
    return 0;
}

bool Untyped::AsFlag() const {
    if (const auto* n = std::get_if<std::int64_t>(&value_)) return *n != 0;
    // Compared as text, not as a number: "00" is true here although AsNumber reads it as 0.
    if (const auto* s = std::get_if<std::string>(&value_)) return !s->empty() && *s != "0";
    return false;
}

std::string Untyped::AsText() const {
    if (const auto* n = std::get_if<std::int64_t>(&value_)) return std::to_string(*n);
    if (const auto* s = std::get_if<std::string>(&value_)) return *s;
    return {};
}

void Untyped::Clear() { value_ = std::monostate{}; }

}  // namespace quotelark
