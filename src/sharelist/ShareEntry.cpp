// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharelist/ShareEntry.h"

#include <cmath>
#include <utility>

#include "common/PlainNumber.h"
#include "sharelist/ShareList.h"

namespace quotelark {

// Turns comma-separated lines into share entries and back. Making an entry stores the line, splits
// it and reads its minutes once; accessors answer from those results. An update builds a new entry
// and leaves the old one unchanged.
std::optional<std::int16_t> RefreshMinutes(std::string_view refreshText) {
    const std::string text = StripTabs(refreshText);
    if (text.find_first_not_of(' ') == std::string::npos) return 0;  // empty, or blanks only
    const std::optional<double> value = PlainNumber(text);
    if (!value) return std::nullopt;
    double minutes = std::nearbyint(*value);  // the default rounding: halves go to the even one
    // Tested after rounding, before a cast that is undefined out of range: 32767.4 passes as
    // 32767, 32767.5 becomes 32768 and is refused.
    if (minutes < -32768.0 || minutes > 32767.0) return std::nullopt;
    return static_cast<std::int16_t>(minutes);
}

ShareEntry::ShareEntry() : ShareEntry(std::string()) {}

// text_ must stay declared before fields_, because the split reads it.
ShareEntry::ShareEntry(std::string line) : text_(std::move(line)), fields_(SplitFields(text_)) {
    // Without this test a missing field would read as empty and give 0 minutes, not nullopt.
    if (Has(ShareField::Refresh)) minutes_ = RefreshMinutes(RefreshText());
}

bool ShareEntry::Has(ShareField field) const {
    return static_cast<std::size_t>(field) < fields_.size();
}

const std::string& ShareEntry::Field(ShareField field) const {
    // Static, so the returned reference outlives the call.
    static const std::string kMissing;
    return Has(field) ? fields_[static_cast<std::size_t>(field)] : kMissing;
}

ShareEntry ShareEntry::WithLastPrice(std::string_view price) const {
    std::string line;
    // With price 5, "A,1" becomes "A,1,,,,5".
    for (std::size_t i = 0; i < kShareFieldCount; ++i) {
        if (i > 0) line.push_back(',');
        if (i == static_cast<std::size_t>(ShareField::LastPrice))
            line.append(price);
        else
            line.append(Field(static_cast<ShareField>(i)));
    }
    return ShareEntry(std::move(line));
}

std::vector<ShareEntry> ShareEntries(std::vector<std::string> lines) {
    std::vector<ShareEntry> entries;
    entries.reserve(lines.size());
    // Moving empties only this function's own copy of the lines.
    for (std::string& line : lines) entries.emplace_back(std::move(line));
    return entries;
}

std::vector<std::string> EntryTexts(const std::vector<ShareEntry>& entries) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const ShareEntry& entry : entries) lines.push_back(entry.Text());
    return lines;
}

}  // namespace quotelark
