// SPDX-License-Identifier: GPL-3.0-or-later
// The refresh tick over a list split once at its load, against a plain split of the same list
// (what each tick would cost if it split the entries again), and the price cut against one raw
// search of the same page: each pair runs in one program so the ratio can be read off.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/RefreshScheduler.h"
#include "quotes/QuotePage.h"
#include "sharelist/ShareList.h"

namespace quotelark {
namespace {

std::vector<std::string> FullList() {
    std::vector<std::string> list;
    list.reserve(kMaxShares);
    for (int i = 0; i < kMaxShares; ++i) {
        // The fourth field cycles from 2 to 61: entry 0 is "S0,100,\t200,\t2,GB,512.50", entry 59
        // gets 61 and entry 60 starts again at 2. No entry gets 0 or 1 there.
        list.push_back("S" + std::to_string(i) + ",100,\t200,\t" + std::to_string(i % 60 + 2) +
                       ",GB,512.50");
    }
    return list;
}

void BM_SchedulerTick(benchmark::State& bench) {
    const std::vector<ShareEntry> list = ShareEntries(FullList());
    SharedState state;
    RefreshScheduler scheduler(state);
    std::int64_t updates = 0;
    for (auto _ : bench) {
        scheduler.Tick(list, [&](std::int16_t) { ++updates; });
    }
    benchmark::DoNotOptimize(updates);
    bench.SetItemsProcessed(bench.iterations() * kMaxShares);
}
BENCHMARK(BM_SchedulerTick)->Unit(benchmark::kMillisecond);

void BM_SplitEveryEntry(benchmark::State& bench) {
    std::vector<std::string> list = FullList();
    std::vector<std::string> fields;
    for (auto _ : bench) {
        for (const std::string& entry : list) {
            fields = SplitFields(entry);
            benchmark::DoNotOptimize(fields.data());
        }
    }
    bench.SetItemsProcessed(bench.iterations() * kMaxShares);
}
BENCHMARK(BM_SplitEveryEntry)->Unit(benchmark::kMillisecond);

// A 1 MiB page whose markers stand near its end.
std::string LargePage() {
    std::string page(1 << 20, 'x');
    const std::string tail =
        "<TD COLSPAN=5 HEIGHT=18 NOWRAP>ABC</TD><TD NOWRAP>Last</TD>\r\n"
        "<TD ALIGN=RIGHT NOWRAP><FONT><B>512.50</B></FONT></TD>";
    // Replacing as many characters as the tail holds keeps the page at exactly 1,048,576 bytes; 16
    // filler characters remain after the tail.
    page.replace(page.size() - tail.size() - 16, tail.size(), tail);
    return page;
}

void BM_PriceCut(benchmark::State& bench) {
    const std::string page = LargePage();
    std::string price;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(CutPrice(page, price));
    }
    // Checked once after the timed loop: a cut that missed the price could finish early and report
    // a meaningless speed.
    if (price != "512.50") bench.SkipWithError("the price was not cut");
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_PriceCut)->Unit(benchmark::kMicrosecond);

// Searches the same page for kPriceMarker alone and extracts nothing, giving a baseline in bytes
// per second for BM_PriceCut.
void BM_OneMemmem(benchmark::State& bench) {
    const std::string page = LargePage();
    for (auto _ : bench) {
        benchmark::DoNotOptimize(
            memmem(page.data(), page.size(), kPriceMarker.data(), kPriceMarker.size()));
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_OneMemmem)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quotelark

BENCHMARK_MAIN();
