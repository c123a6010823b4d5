// SPDX-License-Identifier: GPL-3.0-or-later
#include "quotes/PriceRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace quotelark {

namespace {

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the characters that fit into 'out', skipping blanks, tabs and line feeds.
class NumberReader {
  public:
    explicit NumberReader(std::string_view text) : text_(text) {}

    char Peek() {
        while (pos_ < text_.size() && IsSkipped(text_[pos_])) ++pos_;
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    void Take() { ++pos_; }
    std::size_t Position() const { return pos_; }
    void Rewind(std::size_t pos) { pos_ = pos; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Appends the digits that follow; returns how many there were.
int ReadDigits(NumberReader& reader, std::string& out) {
    int count = 0;
    while (IsDigit(reader.Peek())) {
        out.push_back(reader.Peek());
        reader.Take();
        ++count;
    }
    return count;
}

// The power of ten of the first significant digit of a number as read above (sign, digits with
// at most one '.', then perhaps 'e', a sign and digits): 2 for "123.4", -3 for "0.00123", 1 for
// "0.5e2". Exponents are capped far beyond the range of a double. Only for a number with a digit
// other than 0.
long long DecimalOrder(std::string_view number) {
    constexpr long long kExponentCap = 1'000'000'000'000;
    const std::size_t e = number.find('e');
    std::string_view mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = number.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && !IsDigit(digits.front())) digits.remove_prefix(1);
        for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), kExponentCap);
        if (negative) exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    const long long place = first < point ? static_cast<long long>(point - first) - 1
                                          : -static_cast<long long>(first - point);
    return place + exponent;
}

}  // namespace

double LeadingNumberValue(std::string_view text) {
    NumberReader reader(text);
    std::string number;
    char c = reader.Peek();
    if (c == '+' || c == '-') {
        if (c == '-') number.push_back('-');
        reader.Take();
    }
    int digits = ReadDigits(reader, number);
    if (reader.Peek() == '.') {
        number.push_back('.');
        reader.Take();
        digits += ReadDigits(reader, number);
    }
    if (digits == 0) return 0.0;
    c = reader.Peek();
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
        std::size_t before = reader.Position();
        std::string exponent = "e";
        reader.Take();
        char sign = reader.Peek();
        if (sign == '+' || sign == '-') {
            exponent.push_back(sign);
            reader.Take();
        }
        if (ReadDigits(reader, exponent) > 0) {
            number += exponent;
        } else {
            reader.Rewind(before);
        }
    }
    double value = 0.0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; huge magnitudes read as infinity, tiny ones as 0.
        // Which one it is shows in the place of the first significant digit, not in the
        // exponent alone: "." followed by 400 zeros and a 1 is tiny, and so is "1000e-400".
        bool negative = number.front() == '-';
        bool tiny = DecimalOrder(number) < 0;
        value = tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    return value;
}

bool NeedsFirstPrice(const std::string& storedPrice, Locale& locale) {
    double value = 0.0;
    return !locale.ParseNumber(storedPrice, value) || value == 0.0;
}

const char* MovementIcon(const std::string& storedPrice, const std::string& newPrice) {
    int order = storedPrice.compare(newPrice);
    if (order < 0) return kIconUp;
    if (order > 0) return kIconDown;
    return kIconUnchanged;
}

std::vector<const char*> AlertIcons(const std::string& buyTrigger, const std::string& sellTrigger,
                                    const std::string& newPrice) {
    std::vector<const char*> icons;
    double price = LeadingNumberValue(newPrice);
    if (!buyTrigger.empty() && LeadingNumberValue(buyTrigger) >= price) icons.push_back(kIconBuy);
    if (!sellTrigger.empty() && LeadingNumberValue(sellTrigger) <= price) {
        icons.push_back(kIconSell);
    }
    return icons;
}

std::string StoredPriceForm(std::string_view price) {
    std::string stored;
    stored.reserve(price.size());
    for (char c : price) {
        if (c != ',' && c != '\r' && c != '\n') stored.push_back(c);
    }
    return stored;
}

std::string HoursMinutes(TimeOfDay time, const std::string& timeSeparator) {
    char hours[4];
    char minutes[4];
    std::snprintf(hours, sizeof hours, "%02d", time.hour % 100);
    std::snprintf(minutes, sizeof minutes, "%02d", time.minute % 100);
    return hours + timeSeparator + minutes;
}

std::string UpdatedTip(const std::string& price, const std::string& shareCode, TimeOfDay time,
                       const std::string& timeSeparator) {
    return price + " - (" + shareCode + ") - Updated " + HoursMinutes(time, timeSeparator);
}

}  // namespace quotelark
