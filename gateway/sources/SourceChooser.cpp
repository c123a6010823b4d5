// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceChooser.h"

#include <algorithm>

namespace quotelark::quoteserver {

namespace {

// Walks a country's order of sources until one settles the lookup, and remembers how each source
// fared. LookupWithin is the same walk with no other shares. Usable and Resting decide who is
// asked; the answer then updates the source's Rest and, for a price, the record of who served it.
// mutex_ guards rests_ and served_ and is let go while a source is asked, so lookups run side by
// side.
constexpr std::size_t kMaxServed = 1000;  // shares whose source is kept; the oldest go first

}  // namespace

SourceChooser::SourceChooser(std::vector<ChoosableSource> sources, SourcesSettings settings,
                             MonotonicClock clock, WallClock wallClock, RestSettings rest)
    : sources_(std::move(sources)),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      wallClock_(std::move(wallClock)),
      rest_(rest) {}

SourceAnswer SourceChooser::LookupWithin(const ShareSymbol& symbol, bool withHistory,
                                         Deadline deadline) {
    return LookupAlongWithin(symbol, withHistory, {}, deadline).own;
}

bool SourceChooser::Resting(SourceId id) const {
    const auto found = rests_.find(id);
    // An expired until is not cleared and the refusals stay counted, so a refusal right after a
    // rest brings a longer one.
    return found != rests_.end() && found->second.until && clock_() < *found->second.until;
}

// Needs no lock: sources_ does not change after construction, which also keeps the returned
// pointer valid.
const ChoosableSource* SourceChooser::Usable(SourceId id) const {
    const auto entry = std::find_if(sources_.begin(), sources_.end(),
                                    [&](const ChoosableSource& s) { return s.id == id; });
    if (entry == sources_.end() || entry->source == nullptr || !entry->usable) return nullptr;
    return &*entry;
}

// Call under the lock, since Resting reads rests_.
const ChoosableSource* SourceChooser::FirstFor(const std::string& country) const {
    for (const SourceId id : settings_.OrderFor(country)) {
        const ChoosableSource* source = Usable(id);
        if (source != nullptr && !Resting(id)) return source;
    }
    return nullptr;
}

void SourceChooser::NoteServed(const std::string& key, SourceId id, ShareQuote& quote) {
    // Only a new key can push out the oldest entry; a share already noted is overwritten in place.
    if (served_.size() >= kMaxServed && served_.count(key) == 0) {
        served_.erase(std::min_element(
            served_.begin(), served_.end(),
            [](const auto& a, const auto& b) { return a.second.at < b.second.at; }));
    }
    ServedBy& served = served_[key];
    served = {id, wallClock_()};
    quote.servedBy = DisplayNameOf(id);
    quote.answeredAt = served.at;
}

AlongAnswer SourceChooser::LookupAlongWithin(const ShareSymbol& symbol, bool withHistory,
                                             const std::vector<ShareSymbol>& others,
                                             Deadline deadline) {
    AlongAnswer result;
    // Kept across the steps, so a share priced by one source is not handed to the next.
    std::vector<bool> answered(others.size(), false);
    std::string reasons;
    auto add = [&](SourceId id, const std::string& why) {
        reasons += (reasons.empty() ? "" : "; ") + std::string(NameOf(id)) + ": " + why;
    };
    auto done = [&](SourceAnswer own) {
        result.own = std::move(own);
        // result is captured by reference and would be copied without the move. It is spent
        // afterwards, so each call of done must be a return.
        return std::move(result);
    };
    bool asked = false;
    for (const SourceId id : settings_.OrderFor(symbol.country)) {
        const ChoosableSource* entry = Usable(id);
        if (entry == nullptr) continue;
        // The other shares not answered yet for which this source comes first.
        std::vector<ShareSymbol> along;
        // Maps a position in along back to others: if others 1 and 2 go along, places is {1, 2}
        // and an answer at place 0 belongs to others[1].
        std::vector<std::size_t> places;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (Resting(id)) {
                add(id, "resting after it refused us");
                continue;
            }
            // Which source comes first for a country, worked out once a country.
            std::map<std::string, const ChoosableSource*> firstFor;
            for (std::size_t i = 0; i < others.size(); ++i) {
                if (answered[i]) continue;
                // A country with no source to ask keeps its nullptr, so it too is worked out only
                // once.
                const auto [known, isNew] = firstFor.try_emplace(others[i].country, nullptr);
                if (isNew) known->second = FirstFor(others[i].country);
                const ChoosableSource* first = known->second;
                if (first == nullptr || first->id != id) continue;
                along.push_back(others[i]);
                places.push_back(i);
            }
        }
        // A step after another that ended without the deadline's say begins only while time
        // is left; one cut off at the deadline has said so itself (below).
        if (asked && TimeIsUp(deadline)) {
            return done(
                SourceAnswer::Failed(reasons + "; no time left for " + NameOf(id), false, true));
        }
        // The first source is asked without a look at the clock; the check above applies from the
        // second on.
        asked = true;
        AlongAnswer got = entry->source->LookupAlongWithin(symbol, withHistory, along, deadline);
        SourceAnswer answer = std::move(got.own);
        std::lock_guard<std::mutex> guard(mutex_);
        for (auto& [place, other] : got.others) {
            // A place beyond what was handed over is ignored, as is any outcome but a price; such
            // a share is simply absent from the result.
            if (place >= places.size() || other.outcome != Outcome::Found) continue;
            const std::size_t i = places[place];
            if (answered[i]) continue;
            answered[i] = true;
            // Before the move below, because it writes the source and time into the quote.
            NoteServed(others[i].Key(), id, other.quote);
            result.others.emplace_back(i, std::move(other));
        }
        Rest& rest = rests_[id];
        if (answer.outcome == Outcome::Found) {
            // A price wipes out the refusals but keeps the last failure for the status page.
            // NotFound, below, changes neither.
            rest.refusals = 0;
            rest.until.reset();
            NoteServed(symbol.Key(), id, answer.quote);
            return done(std::move(answer));
        }
        // The source knows no such share: that is the answer, not a failure to pass over.
        if (answer.outcome == Outcome::NotFound) return done(std::move(answer));
        rest.lastFailure = wallClock_();
        rest.failureReason = answer.reason;
        if (answer.refused) {
            ++rest.refusals;
            auto pause = rest_.first;
            // With the default settings the third refusal rests 60 * 2 * 2 = 240 s; the seventh
            // reaches 3840 and is cut to 3600. Stopping at the longest keeps pause from
            // overflowing after many refusals.
            for (int i = 1; i < rest.refusals && pause < rest_.longest; ++i) pause *= 2;
            rest.until = clock_() + std::min(pause, rest_.longest);
        }
        // Without a network the next source is no nearer; the page of the failure goes out now,
        // saying first that there is no network, as the source's own reason does.
        if (answer.noNetwork) {
            return done(SourceAnswer::Failed(
                answer.reason + (reasons.empty() ? "" : "; before: " + reasons), true,
                answer.outOfTime));
        }
        add(id, answer.reason);
        // All steps share the one deadline, so a source that ran into it leaves nothing for the
        // next.
        if (answer.outOfTime) return done(SourceAnswer::Failed(reasons, false, true));
    }
    // Still empty only when no source in the order was usable; a resting one has left its reason.
    if (reasons.empty()) reasons = "no source to ask for country '" + symbol.country + "'";
    return done(SourceAnswer::Failed(reasons));
}

std::vector<ChooserSourceState> SourceChooser::States() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<ChooserSourceState> states;
    const auto now = clock_();
    const std::int64_t wallNow = wallClock_();
    for (const ChoosableSource& source : sources_) {
        ChooserSourceState state;
        state.id = source.id;
        state.usable = source.usable;
        // A source not asked yet has no entry and shows the defaults.
        if (auto found = rests_.find(source.id); found != rests_.end()) {
            const Rest& rest = found->second;
            state.refusals = rest.refusals;
            state.lastFailure = rest.lastFailure;
            state.failureReason = rest.failureReason;
            if (rest.until && now < *rest.until) {
                // Rests run on the steady clock, so what is left is added to the wall time.
                // Rounding up keeps 0.4 s left from showing as already over.
                state.restingUntil =
                    wallNow + std::chrono::ceil<std::chrono::seconds>(*rest.until - now).count();
            }
        }
        states.push_back(std::move(state));
    }
    return states;
}

std::map<std::string, ServedBy> SourceChooser::Served() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // The copy is made before the guard lets go, so the caller can walk it without the lock.
    return served_;
}

}  // namespace quotelark::quoteserver
