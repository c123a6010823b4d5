// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A cache's entries by key, the least recently taken dropped first once there are more than a
// limit. An entry that a request holds, or that an upstream call is filling, is never dropped.
#include <cstddef>
#include <list>
#include <map>
#include <string>

namespace quotelark::quoteserver {

// Entry has `int users` (requests holding it) and `bool fetching` (an upstream call under way).
template <typename Entry>
class RecentEntries {
  public:
    explicit RecentEntries(std::size_t limit) : limit_(limit < 1 ? 1 : limit) {}

    // The entry of a key, made when new, marked the most recently taken and held by one more
    // user (the caller lets it go by lowering `users`). When there are too many, the least
    // recently taken free entry is dropped; a reference to any other stays good.
    Entry& Take(const std::string& key) {
        auto [it, made] = slots_.try_emplace(key);
        Slot& slot = it->second;
        if (made) {
            recent_.push_front(key);
            slot.recent = recent_.begin();
        } else {
            recent_.splice(recent_.begin(), recent_, slot.recent);
        }
        ++slot.entry.users;
        if (slots_.size() > limit_) {
            for (auto old = recent_.end(); old != recent_.begin();) {
                --old;
                auto found = slots_.find(*old);
                if (found->second.entry.users == 0 && !found->second.entry.fetching) {
                    slots_.erase(found);
                    recent_.erase(old);
                    break;
                }
            }
        }
        return slot.entry;
    }

    std::size_t Size() const { return slots_.size(); }

    // Each key and entry, the most recently taken first.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const std::string& key : recent_) visit(key, slots_.at(key).entry);
    }
    template <typename Visit>
    void ForEach(Visit visit) {
        for (const std::string& key : recent_) visit(key, slots_.at(key).entry);
    }

  private:
    struct Slot {
        Entry entry;
        std::list<std::string>::iterator recent;
    };
    std::map<std::string, Slot> slots_;
    std::list<std::string> recent_;  // the keys, the most recently taken first
    std::size_t limit_;
};

}  // namespace quotelark::quoteserver
