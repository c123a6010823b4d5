// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RefreshScheduler.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quotelark {
namespace {

// Checks how refresh text becomes minutes and how a scheduler turns a minute count into share
// updates. The first test feeds texts to RefreshMinutes; the others fill a list of entries, call
// Tick through the fixture and compare which indexes were updated at which tick. A share is due
// when the count equals its minutes, and the count returns to 0 once it reaches the longest
// positive refresh in the list. The count lives in the shared state, so it carries over from one
// Run to the next, and the busy flag there holds it still.
TEST(RefreshMinutesTest, ReadsTheRefreshText) {
    struct Case {
        const char* text;
        std::optional<std::int16_t> minutes;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"5", 5},
        {" 5 ", 5},
        {"\t5\t", 5},
        {"1\t0", 10},
        {"+5", 5},
        {"-5", -5},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"0.5", 0},
        {"1.5", 2},
        {"2.51", 3},
        {"1e2", 100},
        {"32767", 32767},
        {"32767.4", 32767},
        {"-32768", -32768},
        {"-32768.5", -32768},
        {"32767.5", std::nullopt},  // rounds to 32768
        {"-32769", std::nullopt},
        {"99999999999", std::nullopt},
        {"abc", std::nullopt},
        {"5x", std::nullopt},
        {"5 5", std::nullopt},
        {"1,000", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"+", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
    };
    // Halves round to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. The range is tested
    // after rounding: -32768.5 becomes -32768 and still fits.
    for (const Case& c : cases) {
        EXPECT_EQ(RefreshMinutes(c.text), c.minutes) << '"' << c.text << '"';
    }
}

// Runs ticks over entries whose refresh fields are given; returns the shares updated per tick.
class SchedulerTest : public ::testing::Test {
  protected:
    using Updated = std::vector<std::vector<int>>;

    // Puts each text in the fourth comma-separated field, so a text with a comma of its own would
    // shift the fields. Only the list is replaced; the minute count stays.
    void ListWithRefresh(const std::vector<std::string>& refresh) {
        lstshares.clear();
        for (std::size_t i = 0; i < refresh.size(); ++i) {
            lstshares.emplace_back("S" + std::to_string(i) + ",,," + refresh[i] + ",GB,1");
        }
    }

    // Gives one inner list per tick, empty when nothing was updated. The index is noted before
    // onUpdate runs, so an update that sets Busy is still recorded; one that throws loses the
    // whole result.
    Updated Run(int ticks) {
        Updated updated;
        for (int t = 0; t < ticks; ++t) {
            std::vector<int> now;
            scheduler.Tick(lstshares, [&](std::int16_t index) {
                now.push_back(index);
                if (onUpdate) onUpdate(index);
            });
            updated.push_back(now);
        }
        return updated;
    }

    // The ticks (counted from 1) at which share 'index' was updated.
    static std::vector<int> TicksOf(const Updated& updated, int index) {
        std::vector<int> ticks;
        for (std::size_t t = 0; t < updated.size(); ++t) {
            for (int i : updated[t]) {
                if (i == index) ticks.push_back(static_cast<int>(t) + 1);
            }
        }
        return ticks;
    }

    // Must stay ahead of scheduler, which is constructed from it.
    SharedState state;
    RefreshScheduler scheduler{state};
    std::vector<ShareEntry> lstshares;
    std::function<void(std::int16_t)> onUpdate;
};

TEST_F(SchedulerTest, FiveTenFifteenFollowAFifteenMinuteCycle) {
    ListWithRefresh({"5", "10", "15"});
    // Stops one tick short of the cycle's end to see the count at 14. Later runs are appended to
    // the same list because each Run numbers its ticks afresh. Share 0 is due at 5 and 20, not at
    // 10: a multiple of its minutes is not enough.
    Updated updated = Run(14);
    EXPECT_EQ(state.MinuteCounter.AsNumber(), 14);
    updated.push_back(Run(1)[0]);
    EXPECT_EQ(state.MinuteCounter.AsNumber(), 0);
    for (const auto& tick : Run(15)) updated.push_back(tick);

    EXPECT_EQ(TicksOf(updated, 0), (std::vector<int>{5, 20}));
    EXPECT_EQ(TicksOf(updated, 1), (std::vector<int>{10, 25}));
    EXPECT_EQ(TicksOf(updated, 2), (std::vector<int>{15, 30}));
}

TEST_F(SchedulerTest, SharesWithTheSameRefreshGoTogetherInListOrder) {
    ListWithRefresh({"30", "30", "30"});
    // Two full cycles; index 29 holds tick 30.
    Updated updated = Run(60);
    EXPECT_EQ(updated[29], (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(updated[59], (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(TicksOf(updated, 1), (std::vector<int>{30, 60}));
}

TEST_F(SchedulerTest, RefreshOfOneUpdatesAtEveryTick) {
    ListWithRefresh({"1"});
    EXPECT_EQ(TicksOf(Run(4), 0), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(state.MinuteCounter.AsNumber(), 0);
}

TEST_F(SchedulerTest, RefreshTextsAsTheyStandInEntries) {
    // The longest refresh is 3.5, rounded to 4, so the cycle is four ticks. The 3 is therefore due
    // at 3 and at 4 + 3 = 7, not at 6.
    ListWithRefresh({"0", "-2", "", "\t2", "2\t", "2.5", "3.5", " 3 "});
    Updated updated = Run(8);
    for (int never : {0, 1, 2}) EXPECT_TRUE(TicksOf(updated, never).empty()) << never;
    EXPECT_EQ(TicksOf(updated, 3), (std::vector<int>{2, 6}));
    EXPECT_EQ(TicksOf(updated, 4), (std::vector<int>{2, 6}));
    EXPECT_EQ(TicksOf(updated, 5), (std::vector<int>{2, 6}));
    EXPECT_EQ(TicksOf(updated, 6), (std::vector<int>{4, 8}));
    EXPECT_EQ(TicksOf(updated, 7), (std::vector<int>{3, 7}));
}

TEST_F(SchedulerTest, UnusableEntriesAreNeverDueAndDoNotStopTheOthers) {
    // The empty entry keeps its place in the list, which makes G index 7. Had 40000 or 1e9 counted
    // towards the longest refresh, G would not be due again at tick 4.
    lstshares = ShareEntries({"A,1,2", "B", "", "C,,,x,GB,1", "D,,,40000,GB,1", "E,,,-40000,GB,1",
                              "F,,,1e9,GB,1", "G,,,2,GB,1"});
    Updated updated = Run(4);
    EXPECT_EQ(updated, (Updated{{}, {7}, {}, {7}}));  // the cycle is G's alone
}

TEST_F(SchedulerTest, NoPositiveRefreshSetsTheCounterBackAtEveryTick) {
    ListWithRefresh({"0", "-5", ""});
    EXPECT_EQ(Run(3), (Updated{{}, {}, {}}));
    EXPECT_EQ(state.MinuteCounter.AsNumber(), 0);
}

TEST_F(SchedulerTest, TicksWhileBusyAreLost) {
    ListWithRefresh({"3"});
    Run(1);
    state.Busy = kTrue;  // e.g. the settings editor is open
    // Ten empty ticks, and the count stays at 1, so the share comes due two ticks after Busy is
    // cleared.
    EXPECT_EQ(Run(10), Updated(10));
    EXPECT_EQ(state.MinuteCounter.AsNumber(), 1);
    state.Busy = kFalse;
    EXPECT_EQ(Run(2), (Updated{{}, {0}}));
}

TEST_F(SchedulerTest, BusyIsTestedAgainBeforeEachUpdate) {
    ListWithRefresh({"1", "1", "1"});
    // Share 0 sets Busy in the middle of the tick, so shares 1 and 2, due at the same count, are
    // passed over.
    onUpdate = [&](std::int16_t index) {
        if (index == 0) state.Busy = kTrue;
    };
    EXPECT_EQ(Run(1), (Updated{{0}}));
    EXPECT_EQ(state.MinuteCounter.AsNumber(), 0);  // the tick still ends its cycle
}

TEST_F(SchedulerTest, AReloadedListIsMeasuredAgainstTheCountSoFar) {
    ListWithRefresh({"10"});
    Run(7);
    // The count stands at 7 and the next tick makes it 8: the 8 is due, while the 5 has already
    // been passed and must wait for the next cycle.
    ListWithRefresh({"5", "8"});
    EXPECT_EQ(Run(1), (Updated{{1}}));
    EXPECT_EQ(state.MinuteCounter.AsNumber(), 0);
}

TEST_F(SchedulerTest, ATickDuringAnUpdateOfAnEarlierTickIsLost) {
    ListWithRefresh({"1", "2"});
    int nested = 0;
    onUpdate = [&](std::int16_t) {
        ++nested;
        // Ticks again from inside a running update. If that tick counted, it would move the count
        // on and could start an update within an update.
        scheduler.Tick(lstshares, [&](std::int16_t) { ADD_FAILURE() << "nested update"; });
    };
    Run(2);
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(state.MinuteCounter.AsNumber(), 0);
}

TEST_F(SchedulerTest, AnUpdateThatThrowsDoesNotStopLaterTicks) {
    ListWithRefresh({"1"});
    // The throw leaves the count at 1. The next tick makes it 2, past the longest refresh, so the
    // cycle has to end on reaching or passing that value, not on equality alone.
    onUpdate = [](std::int16_t) { throw std::runtime_error("ended"); };
    EXPECT_THROW(Run(1), std::runtime_error);
    onUpdate = nullptr;
    // The thrown tick did not end its cycle: the next one does, and the one after updates.
    EXPECT_EQ(Run(2), (Updated{{}, {0}}));
}

// The tick reads the minutes each entry holds; ShareFields is the update's, and the tick leaves
// it as it finds it.
TEST_F(SchedulerTest, TheTickReadsTheEntriesAndLeavesShareFieldsToTheUpdate) {
    lstshares = ShareEntries({"A,,,5,GB,1", "B,\t1,,\t7,US,2"});
    // The fourth field here is 1, unlike either entry's refresh, so a tick that read ShareFields
    // would update at other ticks than 5 and 7.
    const std::vector<std::string> split = {"X", "", "", "1", "US", "3"};
    state.ShareFields = split;
    const Updated updated = Run(7);
    EXPECT_EQ(TicksOf(updated, 0), std::vector<int>{5});
    EXPECT_EQ(TicksOf(updated, 1), std::vector<int>{7});
    EXPECT_EQ(state.ShareFields, split);
}

}  // namespace
}  // namespace quotelark
