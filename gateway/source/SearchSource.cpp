// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchSource.h"

namespace quotelark::quoteserver {

namespace {

// Turns the text typed into a share search into a query to ask with and a key to compare by.
// TrimmedQuery cuts the ends, then has CharacterCount judge a copy whose inner blanks have become
// spaces. FoldedQuery takes a query and lowers and squeezes it without checking it. All of them
// work on their arguments alone and keep no state.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The number of characters of UTF-8 text without control characters; nothing for any other
// bytes (a stray continuation byte, a sequence cut short, an overlong or surrogate form).
std::optional<std::size_t> CharacterCount(const std::string& text) {
    std::size_t count = 0;
    // The header counts once per character while the body moves i by the whole sequence: "Nestlé"
    // is seven bytes and counts six.
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7f) return std::nullopt;
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t value = 0;
        // 0xc0 and 0xc1 could only begin overlong forms, so two-byte leads start at 0xc2.
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            value = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            value = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            value = lead & 0x07;
        } else {
            return std::nullopt;
        }
        // Must come before the loop below, which reads up to text[i + length - 1].
        if (i + length > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return std::nullopt;
            value = (value << 6) | (next & 0x3f);
        }
        if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000) ||
            value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff) ||
            (value >= 0x80 && value < 0xa0)) {
            return std::nullopt;
        }
        i += length;
    }
    return count;
}

}  // namespace

std::optional<std::string> TrimmedQuery(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    std::string query = text.substr(begin, end - begin);
    // Blanks inside count as one space each; other control characters are no query.
    std::string checked = query;
    // CharacterCount refuses bytes below 0x20, so a tab between words would fail without this. The
    // caller still gets query, with its tab.
    for (char& c : checked) {
        if (IsBlank(c)) c = ' ';
    }
    const std::optional<std::size_t> count = CharacterCount(checked);
    if (!count || *count == 0 || *count > kMaxQueryLength) return std::nullopt;
    return query;
}

std::string FoldedQuery(const std::string& query) {
    std::string folded;
    bool blank = false;
    for (char c : query) {
        if (IsBlank(c)) {
            // The space is only owed here and written before the next character, so blanks at the
            // end leave none.
            blank = !folded.empty();
            continue;
        }
        if (blank) folded.push_back(' ');
        blank = false;
        folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return folded;
}

}  // namespace quotelark::quoteserver
