// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a full share list (32,767 lines) and turning every line into its display form, side
// by side with one plain read of the same file split at CRs.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/QtFileSystem.h"
#include "sharelist/ShareList.h"

namespace quotelark {
namespace {

class SilentDialogs : public Dialogs {
  public:
    void Message(const std::string&, const std::string&, MessageStyle) override {}
};

// A full list of realistic entries, written once for all benchmarks.
const std::string& ListFile() {
    static QTemporaryDir dir;
    static const std::string path = [] {
        std::string file = (dir.path() + "/quotelark.dat").toStdString();
        std::vector<std::string> entries;
        for (int i = 0; i < kMaxShares; ++i)
            entries.push_back("S" + std::to_string(i) + ",300.00,450.50,30,GB," +
                              std::to_string(100 + i % 900) + ".25");
        std::ofstream(file, std::ios::binary) << JoinLines(entries);
        return file;
    }();
    return path;
}

void LoadAndDisplayForm(benchmark::State& state) {
    QtFileSystem files;
    SilentDialogs dialogs;
    ShareListFile file(files, dialogs, ListFile());
    for (auto _ : state) {
        std::vector<std::string> lstshares;
        std::int16_t count = file.LoadShareList(lstshares);
        std::vector<std::string> display;
        display.reserve(lstshares.size());
        for (const std::string& entry : lstshares) display.push_back(ToDisplayForm(entry));
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(display.data());
    }
    state.SetItemsProcessed(state.iterations() * kMaxShares);
}
BENCHMARK(LoadAndDisplayForm)->Unit(benchmark::kMillisecond);

// The yardstick: the file read in one go with the standard library and split at every CR.
void PlainReadSplitAtCr(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(ListFile(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        std::istringstream lines(content.str());
        std::vector<std::string> result;
        for (std::string line; std::getline(lines, line, '\r');) {
            if (lines.peek() == '\n') lines.get();
            result.push_back(std::move(line));
        }
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations() * kMaxShares);
}
BENCHMARK(PlainReadSplitAtCr)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quotelark

BENCHMARK_MAIN();
