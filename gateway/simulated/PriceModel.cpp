// SPDX-License-Identifier: GPL-3.0-or-later
#include "PriceModel.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace quotelark::quoteserver {

namespace {

// FNV-1a: stable across runs and platforms.
std::uint64_t Hash(std::string_view text, std::uint64_t more = 0) {
    // The start value takes in more by XOR, so the default 0 leaves it unchanged and the same text
    // gives the same hash in every run.
    std::uint64_t h = 1469598103934665603ull ^ more;
    for (unsigned char c : text) {
        // Reading bytes as unsigned char makes a byte of 0x80 or above count as 128 to 255 and not
        // sign-extend.
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A number in [-1, 1] for a symbol and a step.
double Noise(std::uint64_t seed, std::int64_t step) {
    // The step is multiplied as an unsigned number, so negative steps wrap in a defined way.
    std::uint64_t x = seed ^ (static_cast<std::uint64_t>(step) * 0x9E3779B97F4A7C15ull);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    // The remainder runs from 0 to 20000: 0 gives -1, 10000 gives 0 and 20000 gives 1.
    return static_cast<double>(x % 20001) / 10000.0 - 1.0;
}

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

// A zero or negative step length becomes 1, because CurrentStep divides by it.
PriceModel::PriceModel(bool frozen, double stepSeconds)
    : frozen_(frozen), stepSeconds_(stepSeconds > 0 ? stepSeconds : 1) {}

std::int64_t PriceModel::CurrentStep() const {
    if (frozen_) return 0;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    double seconds = std::chrono::duration<double>(now).count();
    // Steps are counted from the clock's epoch, not from program start, so a restart does not
    // shift them. With 5-second steps, second 1003 is in step 200.
    return static_cast<std::int64_t>(seconds / stepSeconds_);
}

double PriceModel::PriceAt(std::string_view symbol, std::int64_t step) const {
    std::uint64_t seed = Hash(symbol);
    double base = 5.0 + static_cast<double>(seed % 99500) / 100.0;  // 5.00 to 999.99
    double phase1 = static_cast<double>((seed >> 20) % 1000) / 1000.0 * kTwoPi;
    double phase2 = static_cast<double>((seed >> 40) % 1000) / 1000.0 * kTwoPi;
    double t = static_cast<double>(step);
    // The three parts add up to at most 0.21 either way, so a base of 100.00 stays between 81.06
    // and 123.37.
    double swing = 0.15 * std::sin(kTwoPi * t / 400.0 + phase1) +
                   0.05 * std::sin(kTwoPi * t / 57.0 + phase2) + 0.01 * Noise(seed, step);
    double price = std::round(base * std::exp(swing) * 100.0) / 100.0;
    return price < 0.01 ? 0.01 : price;
}

std::vector<double> PriceModel::History(std::string_view symbol, std::int64_t last, int count,
                                        int spacing) const {
    std::vector<double> prices;
    prices.reserve(count > 0 ? count : 0);
    for (int i = count - 1; i >= 0; --i) {
        // With last 10, count 3 and spacing 2 this asks for steps 6, 8 and 10. The cast keeps the
        // product in 64 bits.
        prices.push_back(PriceAt(symbol, last - static_cast<std::int64_t>(i) * spacing));
    }
    return prices;
}

std::string FormatPriceGrouped(double price) {
    std::string plain = FormatPrice(price);
    std::size_t point = plain.find('.');
    std::string grouped;
    for (std::size_t i = 0; i < point; ++i) {
        // A comma goes in where a multiple of three digits is left before the point: "1234567.50"
        // becomes "1,234,567.50". The test on i keeps one off the front of "123456.00".
        if (i > 0 && (point - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(plain[i]);
    }
    return grouped + plain.substr(point);
}

}  // namespace quotelark::quoteserver
