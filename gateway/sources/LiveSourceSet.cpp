// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveSourceSet.h"

#include <algorithm>

namespace quotelark::quoteserver {

// Builds the live sources, wraps each in a watcher and gives the watchers to the chooser, so a
// lookup runs from chooser to watcher to source. The status methods read back along that path:
// Statuses asks the watchers, ServedShares the chooser, and ChoiceStates the chooser and the keyed
// sources. The layers point at each other without owning, so they are built from the sources up;
// the members' order in the class makes them go in reverse, chooser first.
LiveSourceSet::LiveSourceSet(HttpsClient& http, const LiveAddresses& addresses,
                             const SourcesSettings& settings, FailureLog log, LiveClocks clocks) {
    yahoo_ = std::make_unique<YahooSource>(http, YahooAddresses{addresses.yahoo, addresses.cookie},
                                           log, clocks.steady, clocks.wall);
    nasdaq_ = std::make_unique<NasdaqSource>(http, addresses.nasdaq, log, clocks.today);
    finnhub_ = std::make_unique<FinnhubSource>(
        http,
        KeyedSourceSettings{addresses.finnhub, settings.KeyOf(SourceId::Finnhub), kFinnhubPace},
        log, clocks.steady, clocks.wall);
    twelveData_ = std::make_unique<TwelveDataSource>(
        http,
        KeyedSourceSettings{addresses.twelveData, settings.KeyOf(SourceId::TwelveData),
                            kTwelveDataPace},
        log, clocks.steady);
    alphaVantage_ = std::make_unique<AlphaVantageSource>(
        http,
        KeyedSourceSettings{addresses.alphaVantage, settings.KeyOf(SourceId::AlphaVantage),
                            kAlphaVantagePace},
        log, clocks.steady);

    // The order of the rows is the order of both status lists. Whether a keyed source is usable is
    // read once, here.
    const struct {
        SourceId id;
        const char* name;
        QuoteSource* source;
        bool usable;
    } all[] = {
        {SourceId::Yahoo, "primary: chart answers", yahoo_.get(), true},
        {SourceId::Nasdaq, "fallback for US shares", nasdaq_.get(), true},
        {SourceId::Finnhub, "finnhub", finnhub_.get(), finnhub_->HasKey()},
        {SourceId::TwelveData, "twelvedata", twelveData_.get(), twelveData_->HasKey()},
        {SourceId::AlphaVantage, "alphavantage", alphaVantage_.get(), alphaVantage_->HasKey()},
    };
    std::vector<ChoosableSource> choosable;
    for (const auto& source : all) {
        watched_.push_back(
            std::make_unique<WatchedSource>(source.name, *source.source, clocks.wall));
        // The chooser gets the watcher, not the bare source, or its lookups would go unrecorded.
        // The pointer stays good when watched_ grows, since only the unique_ptr moves.
        choosable.push_back({source.id, watched_.back().get(), source.usable});
    }
    chooser_ =
        std::make_unique<SourceChooser>(std::move(choosable), settings, clocks.steady, clocks.wall);
}

std::vector<SourceStatus> LiveSourceSet::Statuses() const {
    std::vector<SourceStatus> statuses;
    // Each status is copied under its own watcher's lock, so the list is not a picture of one
    // single moment.
    for (const auto& watched : watched_) statuses.push_back(watched->Status());
    return statuses;
}

std::vector<ChoiceSourceState> LiveSourceSet::ChoiceStates() const {
    std::vector<ChoiceSourceState> states;
    for (const ChooserSourceState& chosen : chooser_->States()) {
        ChoiceSourceState state;
        state.name = NameOf(chosen.id);
        state.lastFailure = chosen.lastFailure;
        state.failureReason = chosen.failureReason;
        state.restingUntil = chosen.restingUntil;
        // Generic because the keyed sources are of different types. Sources that never pass
        // through here keep the defaults: no key needed, zero calls, no limits.
        auto paced = [&](auto& source) {
            state.needsKey = true;
            state.keySet = source.HasKey();
            // Taken once, so the counts and the limits shown come from the same reading.
            const PaceUse use = source.Use();
            state.callsLastMinute = use.lastMinute;
            state.callsLastDay = use.lastDay;
            state.perMinute = use.limits.perMinute;
            state.perDay = use.limits.perDay;
        };
        if (chosen.id == SourceId::Finnhub) paced(*finnhub_);
        if (chosen.id == SourceId::TwelveData) paced(*twelveData_);
        if (chosen.id == SourceId::AlphaVantage) paced(*alphaVantage_);
        states.push_back(std::move(state));
    }
    return states;
}

std::vector<ServedShare> LiveSourceSet::ServedShares() const {
    std::vector<ServedShare> shares;
    for (const auto& [symbol, served] : chooser_->Served()) {
        shares.push_back({symbol, NameOf(served.source), served.at, DisplayNameOf(served.source)});
    }
    // Times are whole seconds, so ties are common; the stable sort leaves them in the map's order,
    // by symbol.
    std::stable_sort(shares.begin(), shares.end(),
                     [](const ServedShare& a, const ServedShare& b) { return a.at > b.at; });
    return shares;
}

}  // namespace quotelark::quoteserver
