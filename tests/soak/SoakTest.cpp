// SPDX-License-Identifier: GPL-3.0-or-later
// The share update, with the program's own transfer, against a server that answers at random
// with faults: resets mid-body, truncated bodies, garbage, 500s, redirect loops, redirects to
// file:, slow answers and oversized answers. No crash; open files end where they started and
// stay few meanwhile; the memory held does not grow.
//
// Memory is sampled after every update, once the event loop has drained. A single reading can
// catch whatever Qt's network thread holds at that moment (on a busy machine, more than a
// megabyte of an oversized answer the transfer has already aborted), so the check compares
// floors: the lowest sample of the first window after the warm-up against the lowest of the
// last window.
// Memory that stays behind raises every later sample, and so the floor.
//
//   soak_tests [--updates N] [--seconds S] [--seed X] [--trace] [--samples FILE]
//              [--warm-up N] [--window N] [--inject-leak BYTES]
// runs N updates (2,000 by default), or as many as fit in S seconds when that is given; --trace
// shows held memory and open files as the run goes; --samples writes every sample to FILE.
// --inject-leak keeps BYTES more after every update, to show that the check catches a leak.
#include <dirent.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Fakes.h"
#include "FaultServer.h"
#include "charts/ChartDownload.h"
#include "platform/qt/QtDiagnostics.h"
#include "platform/qt/QtFileSystem.h"
#include "platform/qt/QtTransfer.h"
#include "quotes/ShareUpdater.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of bytes allocated and not yet freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quotelark::soak {
namespace {

using namespace std::chrono_literals;

// A soak's transfer: short limits, so that thousands of updates fit in minutes. The faults are
// measured against them.
constexpr auto kTimeLimit = 400ms;
constexpr auto kSlowest = 600ms;
constexpr qint64 kBodyCap = 256 * 1024;
constexpr int kShares = 8;

// Memory held may grow by less than this per update between the two floors.
constexpr long kGrowthPerUpdate = 50;  // bytes

struct Settings {
    long updates = 2000;
    double seconds = 0;  // when above 0, the run's length in seconds instead of updates
    std::uint32_t seed = 1;
    long warmUp = 200;
    long window = 200;              // samples in each floor
    bool trace = false;             // held memory and open files every 250 updates
    const char* samples = nullptr;  // a file for every sample
    long leak = 0;                  // bytes kept after every update
};

// The floors of the held memory: the lowest sample of the first window after the warm-up, and
// the lowest of the last window, kept in a ring of fixed size so that the record itself does
// not grow memory.
class Floors {
  public:
    explicit Floors(const Settings& settings)
        : warmUp_(settings.warmUp), window_(settings.window), last_(settings.window) {}

    void Add(long update, long bytes) {
        if (update <= warmUp_) return;
        if (update <= warmUp_ + window_) first_ = std::min(first_, bytes);
        last_[static_cast<std::size_t>(update % window_)] = bytes;
        lastUpdate_ = update;
        highest_ = std::max(highest_, bytes);
    }
    bool Complete() const { return lastUpdate_ >= warmUp_ + 2 * window_; }
    long First() const { return first_; }
    long Last() const { return *std::min_element(last_.begin(), last_.end()); }
    long Highest() const { return highest_; }
    // The growth between the floors per update, the windows' distance apart.
    long GrowthPerUpdate() const { return (Last() - First()) / (lastUpdate_ - warmUp_ - window_); }
    long LastWindowStart() const { return lastUpdate_ - window_ + 1; }

  private:
    long warmUp_;
    long window_;
    long first_ = LONG_MAX;
    std::vector<long> last_;
    long lastUpdate_ = 0;
    long highest_ = 0;
};

class NoDisplay : public StatusDisplay {
  public:
    void SetTrayStatus(int, const ShareStatus&) override {}
};

class SoakFiles : public QtFileSystem {
  public:
    std::string TempFolder() override { return folder_.path().toStdString() + "/"; }

  private:
    QTemporaryDir folder_;
};

int OpenFiles() {
    int count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(folder)) count += entry->d_name[0] != '.';
        ::closedir(folder);
    }
    return count - 1;  // the listing's own
}

// The memory the process holds, in bytes: memory allocated and not yet freed, by every thread.
// Resident memory would count what the allocator keeps for reuse, and under AddressSanitizer
// its shadow memory, quarantine and records of allocations, which grow by themselves.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kExactCount = true;
#else
// glibc counts the blocks each thread keeps for reuse as in use: a short run sees them fill up.
// The figures are shown, and the memory check is made under AddressSanitizer, as ctest runs it.
constexpr bool kExactCount = false;
#endif

long HeldBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
    const struct mallinfo2 info = ::mallinfo2();  // every arena's, and mapped blocks
    return static_cast<long>(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
}

// Counts the log's lines by subsystem and reason instead of printing thousands of them.
std::map<std::string, long> logged;
void CountLine(QtMsgType, const QMessageLogContext& context, const QString& text) {
    std::string reason = text.toStdString();
    const auto failed = reason.find(" failed: ");
    const auto share = reason.find("): ");
    if (share != std::string::npos && reason.rfind("share ", 0) == 0) {
        reason = reason.substr(share + 3);
        reason = reason.substr(0, reason.rfind("updated", 0) == 0 ? 7 : reason.find(" from "));
    } else if (failed != std::string::npos) {
        reason = reason.substr(failed + 9);
        reason = reason.substr(0, reason.find(':'));
    }
    ++logged[std::string(context.category ? context.category : "") + " " + reason];
}

int Run(const Settings& settings) {
    FaultServer server(settings.seed, kBodyCap, kSlowest);
    int argc = 1;
    char name[] = "soak_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(CountLine);
    QLoggingCategory::setFilterRules("quotelark.update.debug=true");

    const int filesAtStart = OpenFiles();
    int filesAtMost = filesAtStart;
    Floors floors(settings);
    long heldAtEnd = 0;
    long updates = 0;
    FILE* samples = settings.samples ? std::fopen(settings.samples, "w") : nullptr;
    // The injected leak: blocks kept until the run ends, reachable, so that only the memory
    // check sees them.
    std::vector<std::unique_ptr<char[]>> leaked;
    if (settings.leak > 0 && settings.seconds <= 0) leaked.reserve(settings.updates);
    {
        SharedState state;
        state.ChartPeriod = 3;
        fakes::FakeConnection connection;
        NoDisplay display;
        SoakFiles files;
        fakes::FakeClock clock;
        fakes::FakeLocale locale;
        QtDiagnostics diagnostics;
        QtTransfer transfer(kTimeLimit, kBodyCap);
        ChartDownloader charts(state, transfer, files, server.Address());
        ShareUpdater updater(state, connection, transfer, display, charts, clock, locale,
                             server.Address(), diagnostics);
        std::vector<ShareEntry> lstshares;
        for (int i = 0; i < kShares; ++i)
            lstshares.emplace_back("S" + std::to_string(i) + ",5,900,1,GB,0");
        std::string priceBox;

        // The updates run from the event loop, as the program's do.
        QTimer::singleShot(0, &app, [&] {
            const auto start = std::chrono::steady_clock::now();
            auto more = [&] {
                if (settings.seconds > 0) {
                    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                               .count() < settings.seconds;
                }
                return updates < settings.updates;
            };
            while (more()) {
                updater.UpdateShare(static_cast<std::int16_t>(updates % kShares), lstshares,
                                    priceBox);
                ++updates;
                if (settings.leak > 0) {
                    leaked.emplace_back(new char[static_cast<std::size_t>(settings.leak)]);
                    std::memset(leaked.back().get(), 1, static_cast<std::size_t>(settings.leak));
                }
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                const long held = HeldBytes();
                floors.Add(updates, held);
                if (samples) std::fprintf(samples, "%ld %ld\n", updates, held);
                if (updates % 50 == 0) filesAtMost = std::max(filesAtMost, OpenFiles());
                if (settings.trace && updates % 250 == 0) {
                    std::printf("%ld updates: %ld kB held, %d open files\n", updates, held / 1024,
                                OpenFiles());
                }
            }
            heldAtEnd = HeldBytes();
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    leaked.clear();
    if (samples) std::fclose(samples);
    const int filesAtEnd = OpenFiles();
    qInstallMessageHandler(nullptr);

    std::printf("updates %ld (seed %u)\n", updates, settings.seed);
    for (const auto& [line, count] : logged) std::printf("  %6ld  %s\n", count, line.c_str());
    std::printf("open files: %d at start, %d at most, %d at end\n", filesAtStart, filesAtMost,
                filesAtEnd);
    if (floors.Complete()) {
        std::printf(
            "memory held: lowest %ld kB in updates %ld-%ld, lowest %ld kB in updates %ld-%ld; "
            "%ld bytes per update between them (the limit is %ld); highest %ld kB, %ld kB at "
            "end\n",
            floors.First() / 1024, settings.warmUp + 1, settings.warmUp + settings.window,
            floors.Last() / 1024, floors.LastWindowStart(), updates, floors.GrowthPerUpdate(),
            kGrowthPerUpdate, floors.Highest() / 1024, heldAtEnd / 1024);
    }

    int failures = 0;
    auto check = [&failures](bool ok, const char* what) {
        if (!ok) {
            std::printf("FAILED: %s\n", what);
            ++failures;
        }
    };
    check(settings.seconds > 0 || updates >= settings.updates, "not every update ran");
    check(filesAtEnd == filesAtStart, "open files did not end where they started");
    // The network layer keeps a few connections and its thread's own handles; no more.
    check(filesAtMost - filesAtStart <= 16, "open files piled up during the run");
    check(floors.Complete(), "the run ended before two windows after the warm-up");
    check(!kExactCount || !floors.Complete() || floors.GrowthPerUpdate() < kGrowthPerUpdate,
          "memory held grew: its floor rose by the limit per update or more");
    return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace quotelark::soak

int main(int argc, char** argv) {
    quotelark::soak::Settings settings;
    for (int i = 1; i < argc; i += 2) {
        if (std::strcmp(argv[i], "--trace") == 0) {
            settings.trace = true;
            --i;
        } else if (i + 1 < argc && std::strcmp(argv[i], "--updates") == 0) {
            settings.updates = std::atol(argv[i + 1]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--seconds") == 0) {
            settings.seconds = std::atof(argv[i + 1]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--seed") == 0) {
            settings.seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        } else if (i + 1 < argc && std::strcmp(argv[i], "--samples") == 0) {
            settings.samples = argv[i + 1];
        } else if (i + 1 < argc && std::strcmp(argv[i], "--warm-up") == 0) {
            settings.warmUp = std::atol(argv[i + 1]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--window") == 0) {
            settings.window = std::max(1L, std::atol(argv[i + 1]));
        } else if (i + 1 < argc && std::strcmp(argv[i], "--inject-leak") == 0) {
            settings.leak = std::atol(argv[i + 1]);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--updates N] [--seconds S] [--seed X] [--trace] "
                         "[--samples FILE] [--warm-up N] [--window N]\n",
                         argv[0]);
            return 2;
        }
    }
    return quotelark::soak::Run(settings);
}
