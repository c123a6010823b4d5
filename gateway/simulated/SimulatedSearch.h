// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Share searches of the simulation: a small catalogue of made-up shares, one or more in each of
// a few markets, and an index, a currency pair and a crypto pair, searched by code and name.
#include <vector>

#include "SearchSource.h"

namespace quotelark::quoteserver {

// Queries that make the simulated search answer in a particular way (any case):
inline constexpr const char* kQueryFailing = "NOSEARCH";  // the search fails
inline constexpr const char* kQueryBusy = "BUSYSEARCH";   // too many searches a minute

// The simulated shares, as a search would find them.
const std::vector<SearchHit>& SimulatedCatalogue();

class SimulatedSearch : public SearchSource {
  public:
    // The shares whose code or name holds the query (any case), best first: the code that is
    // the query, then codes that begin with it, then the rest, each group in catalogue order.
    // Answers at once: the deadline does not matter.
    SearchAnswer SearchWithin(const std::string& query, Deadline deadline) override;
};

}  // namespace quotelark::quoteserver
