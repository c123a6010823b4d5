#include "SourceChooser.h"

#include <algorithm>

namespace quotelark::quoteserver {

namespace {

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
    std::string reasons;
    auto add = [&](SourceId id, const std::string& why) {
        reasons += (reasons.empty() ? "" : "; ") + std::string(NameOf(id)) + ": " + why;
    };
    bool asked = false;
    for (const SourceId id : settings_.OrderFor(symbol.country)) {
        const auto entry = std::find_if(sources_.begin(), sources_.end(),
                                        [&](const ChoosableSource& s) { return s.id == id; });
        if (entry == sources_.end() || entry->source == nullptr || !entry->usable) continue;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            const Rest& rest = rests_[id];
            if (rest.until && clock_() < *rest.until) {
                add(id, "resting after it refused us");
                continue;
            }
        }
        // A step after another that ended without the deadline's say begins only while time
        // is left; one cut off at the deadline has said so itself (below).
        if (asked && TimeIsUp(deadline)) {
            return SourceAnswer::Failed(reasons + "; no time left for " + NameOf(id), false, true);
        }
        asked = true;
        SourceAnswer answer = entry->source->LookupWithin(symbol, withHistory, deadline);
        std::lock_guard<std::mutex> guard(mutex_);
        Rest& rest = rests_[id];
        if (answer.outcome == Outcome::Found) {
            rest.refusals = 0;
            rest.until.reset();
            const std::string key = symbol.Key();
            if (served_.size() >= kMaxServed && served_.count(key) == 0) {
                served_.erase(std::min_element(
                    served_.begin(), served_.end(),
                    [](const auto& a, const auto& b) { return a.second.at < b.second.at; }));
            }
            served_[key] = {id, wallClock_()};
            answer.quote.servedBy = DisplayNameOf(id);
            answer.quote.answeredAt = served_[key].at;
            return answer;
        }
        // The source knows no such share: that is the answer, not a failure to pass over.
        if (answer.outcome == Outcome::NotFound) return answer;
        rest.lastFailure = wallClock_();
        rest.failureReason = answer.reason;
        if (answer.refused) {
            ++rest.refusals;
            auto pause = rest_.first;
            for (int i = 1; i < rest.refusals && pause < rest_.longest; ++i) pause *= 2;
            rest.until = clock_() + std::min(pause, rest_.longest);
        }
        // Without a network the next source is no nearer; the page of the failure goes out now,
        // saying first that there is no network, as the source's own reason does.
        if (answer.noNetwork) {
            return SourceAnswer::Failed(
                answer.reason + (reasons.empty() ? "" : "; before: " + reasons), true,
                answer.outOfTime);
        }
        add(id, answer.reason);
        if (answer.outOfTime) return SourceAnswer::Failed(reasons, false, true);
    }
    if (reasons.empty()) reasons = "no source to ask for country '" + symbol.country + "'";
    return SourceAnswer::Failed(reasons);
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
        if (auto found = rests_.find(source.id); found != rests_.end()) {
            const Rest& rest = found->second;
            state.refusals = rest.refusals;
            state.lastFailure = rest.lastFailure;
            state.failureReason = rest.failureReason;
            if (rest.until && now < *rest.until) {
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
    return served_;
}

}  // namespace quotelark::quoteserver
