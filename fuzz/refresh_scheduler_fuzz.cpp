// SPDX-License-Identifier: GPL-3.0-or-later
// The refresh cycle over any entries. The input is the share list, then the list a reload
// brings (each up to the first backslash that does not double another one, "\\" standing for
// one), then one byte per minute tick telling what goes on around it: bit 0, a menu command
// holds Busy when the tick comes; bit 1, one starts while an update waits; bit 2, the list is
// reloaded while an update waits; bit 3, the update is the real one (through the platform
// fakes) instead of a recording. After the ticks, one whole cycle runs undisturbed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FakeDiagnostics.h"
#include "FakeStatusDisplay.h"
#include "Fakes.h"
#include "FuzzExpect.h"
#include "app/RefreshScheduler.h"
#include "quotes/ShareUpdater.h"
#include "sharelist/ShareList.h"

using namespace quotelark;
using fuzz::Expect;

namespace {

const std::string kServer = "http://127.0.0.1:8642";
constexpr std::size_t kMaxEntries = 64;
constexpr std::int64_t kLongestCycle = 1000;

std::vector<ShareEntry> ListOf(const std::string& text) {
    std::vector<std::string> lines = SplitLines(text);
    if (lines.size() > kMaxEntries) lines.resize(kMaxEntries);
    return ShareEntries(std::move(lines));
}

// The minutes read from the entry's text, beside those the entry holds.
std::optional<std::int16_t> MinutesOf(const ShareEntry& entry) {
    const std::vector<std::string> fields = SplitFields(entry.Text());
    const std::optional<std::int16_t> minutes =
        fields.size() < 4 ? std::nullopt : RefreshMinutes(fields[3]);
    Expect(entry.Minutes() == minutes, "the entry holds the minutes of its text");
    return minutes;
}

void CheckRefreshText(const ShareEntry& entry) {
    const std::vector<std::string> fields = SplitFields(entry.Text());
    Expect(entry.Fields() == fields, "the entry's fields are those of its text");
    if (fields.size() < 4) return;
    const std::optional<std::int16_t> minutes = RefreshMinutes(fields[3]);
    Expect(RefreshMinutes("  " + fields[3] + " \t") == minutes, "blanks around change nothing");
    Expect(RefreshMinutes(ToDisplayForm(fields[3])) == RefreshMinutes(StripTabs(fields[3])),
           "tabs change nothing");
}

std::string QuotePage() {
    return "<TR><TD COLSPAN=5 HEIGHT=18 NOWRAP>Share</TD></TR>\r\n<TR><TD NOWRAP>Last"
           "</TD>\r\n<TD ALIGN=RIGHT NOWRAP><FONT><B>512.50</B></FONT></TD>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<ShareEntry> lstshares = ListOf(input.ConsumeRandomLengthString());
    const std::vector<ShareEntry> reloaded = ListOf(input.ConsumeRandomLengthString());
    const std::vector<std::uint8_t> ticks = input.ConsumeRemainingBytes<std::uint8_t>();
    for (const ShareEntry& entry : lstshares) CheckRefreshText(entry);

    SharedState state;
    fakes::FakeConnection connection;
    fakes::FakeTransfer transfer;
    transfer.onRequest = [&](const std::string& url) { transfer.responses[url] = QuotePage(); };
    fakes::FakeStatusDisplay display;
    fakes::FakeFileSystem files;
    fakes::FakeClock clock;
    fakes::FakeLocale locale;
    ChartDownloader charts(state, transfer, files, kServer);
    fakes::FakeDiagnostics diagnostics;
    ShareUpdater updater(state, connection, transfer, display, charts, clock, locale, kServer,
                         diagnostics);
    RefreshScheduler scheduler(state);
    std::string priceBox;

    for (std::uint8_t what : ticks) {
        const std::int64_t before = state.MinuteCounter.AsNumber();
        state.Busy = ToFlag(what & 1);
        std::vector<std::size_t> updated;
        scheduler.Tick(lstshares, [&](std::int16_t index) {
            Expect(index >= 0 && static_cast<std::size_t>(index) < lstshares.size(),
                   "only a share of the list is updated");
            Expect(!IsTrue(state.Busy), "no update while Busy is set");
            Expect(updated.empty() || static_cast<std::size_t>(index) > updated.back(),
                   "each share at most once a tick, in list order");
            updated.push_back(static_cast<std::size_t>(index));
            const std::optional<std::int16_t> minutes = MinutesOf(lstshares[index]);
            Expect(minutes && *minutes == before + 1, "a share is due when its minutes come");
            if (what & 8) {
                updater.UpdateShare(index, lstshares, priceBox);
                Expect(MinutesOf(lstshares[index]) == minutes, "an update keeps the minutes");
            }
            if (what & 2) state.Busy = kTrue;
            if (what & 4) lstshares = reloaded;
        });
        const std::int64_t after = state.MinuteCounter.AsNumber();
        if (what & 1) {
            Expect(updated.empty() && after == before, "a tick during a command is lost");
        } else {
            Expect(after == before + 1 || after == 0, "the count goes on or starts again");
        }
    }

    // One whole cycle from the start: each share whose minutes lie in the cycle is updated
    // exactly once, in its own minute, and the count then starts again.
    std::int64_t longest = 0;
    for (const ShareEntry& entry : lstshares) {
        if (std::optional<std::int16_t> minutes = MinutesOf(entry); minutes && *minutes > longest)
            longest = *minutes;
    }
    if (longest > kLongestCycle) return 0;
    state.Busy = kFalse;
    state.MinuteCounter = Untyped::Number(0);
    std::vector<std::int64_t> updatedAt(lstshares.size(), 0);
    for (std::int64_t minute = 1; minute <= std::max<std::int64_t>(longest, 1); ++minute) {
        scheduler.Tick(lstshares, [&](std::int16_t index) {
            Expect(updatedAt[index] == 0, "once a cycle");
            updatedAt[index] = minute;
        });
    }
    Expect(state.MinuteCounter.AsNumber() == 0, "the count starts again after the longest");
    for (std::size_t i = 0; i < lstshares.size(); ++i) {
        const std::optional<std::int16_t> minutes = MinutesOf(lstshares[i]);
        const bool due = minutes && *minutes >= 1;
        Expect(updatedAt[i] == (due ? *minutes : 0), "every share in its own minute");
    }
    return 0;
}
