// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quotelark {

// The six fields of a share entry, in the order the data file holds them.
enum class ShareField : std::size_t {
    Code = 0,         // the exchange symbol
    BuyTrigger = 1,   // a price, in the unit of the quote page's price; may be empty
    SellTrigger = 2,  // the same
    Refresh = 3,      // whole minutes between updates
    Country = 4,      // the market's two letters
    LastPrice = 5,    // the price text of the latest update; "0" before the first
};
inline constexpr std::size_t kShareFieldCount = 6;

// The refresh minutes of a refresh text: tabs removed, blanks around the number allowed, a
// fraction rounded to the nearest whole number (halves to the even one); the empty text is 0.
// nullopt when the text is not a number or the minutes lie outside -32768 to 32767.
std::optional<std::int16_t> RefreshMinutes(std::string_view refreshText);

// One share entry in its stored form: the line exactly as the data file holds it (no line
// ending), and its fields, split once when the entry is made. Text() gives the line back byte
// for byte, blanks, tabs, missing and extra fields and all; the fields are never trimmed.
// A line may hold fewer or more than six fields: a missing one reads as empty, Has() tells.
class ShareEntry {
  public:
    // The empty line: one empty field.
    ShareEntry();
    explicit ShareEntry(std::string line);

    const std::string& Text() const { return text_; }
    // Every field of the line, split at every comma (at least one).
    const std::vector<std::string>& Fields() const { return fields_; }

    bool Has(ShareField field) const;
    // The field as it stands; empty when the line does not reach it.
    const std::string& Field(ShareField field) const;
    const std::string& Code() const { return Field(ShareField::Code); }
    const std::string& BuyTrigger() const { return Field(ShareField::BuyTrigger); }
    const std::string& SellTrigger() const { return Field(ShareField::SellTrigger); }
    const std::string& RefreshText() const { return Field(ShareField::Refresh); }
    const std::string& Country() const { return Field(ShareField::Country); }
    const std::string& LastPrice() const { return Field(ShareField::LastPrice); }

    // The refresh minutes, read once when the entry was made. nullopt when the line has no
    // refresh field or its text is not usable minutes (see RefreshMinutes): such an entry is
    // never due.
    std::optional<std::int16_t> Minutes() const { return minutes_; }

    // The entry an update leaves: exactly six fields (missing ones empty, extra ones gone),
    // the last price replaced by price.
    ShareEntry WithLastPrice(std::string_view price) const;

    friend bool operator==(const ShareEntry& a, const ShareEntry& b) { return a.text_ == b.text_; }

  private:
    std::string text_;
    std::vector<std::string> fields_;
    std::optional<std::int16_t> minutes_;
};

// The entries of these lines, in order, and the lines of these entries.
std::vector<ShareEntry> ShareEntries(std::vector<std::string> lines);
std::vector<std::string> EntryTexts(const std::vector<ShareEntry>& entries);

}  // namespace quotelark
