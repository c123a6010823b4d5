// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Text.h"

namespace quotelark::quoteserver {

// Simulated share prices: each symbol has its own smooth, wandering price history, the same
// on every run. Time is counted in steps; the price of a symbol changes at every step.
class PriceModel {
  public:
    // stepSeconds: the length of one step. A frozen model stays at step 0 for ever.
    PriceModel(bool frozen, double stepSeconds);

    // The step the wall clock is in now (0 when frozen).
    std::int64_t CurrentStep() const;

    // The price of a symbol at a step, rounded to cents; always above zero.
    double PriceAt(std::string_view symbol, std::int64_t step) const;

    // count prices ending with the one at 'last', 'spacing' steps apart, oldest first.
    std::vector<double> History(std::string_view symbol, std::int64_t last, int count,
                                int spacing) const;

  private:
    bool frozen_;
    double stepSeconds_;
};

// The price with two decimals and a ',' between thousands ("1,234.50").
std::string FormatPriceGrouped(double price);

}  // namespace quotelark::quoteserver
