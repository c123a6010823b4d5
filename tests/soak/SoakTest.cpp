// The share update, with the program's own transfer, against a server that answers at random
// with faults: resets mid-body, truncated bodies, garbage, 500s, redirect loops, redirects to
// file:, slow answers and oversized answers. No crash; open files end where they started and
// stay few meanwhile; resident memory (under AddressSanitizer: memory allocated and not freed)
// grows by less than 1 MB after a warm-up.
//
//   soak_tests [--updates N] [--seconds S] [--seed X] [--trace]
// runs N updates (2,000 by default), or as many as fit in S seconds when that is given; --trace
// shows resident memory and open files as the run goes.
#include <dirent.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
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

struct Settings {
    long updates = 2000;
    double seconds = 0;  // when above 0, the run's length in seconds instead of updates
    std::uint32_t seed = 1;
    long warmUp = 200;
    bool trace = false;  // resident memory and open files every 250 updates
};

class NoDisplay : public StatusDisplay {
  public:
    void LoadStatusIcon(const std::string&) override {}
    void SetTrayStatus(int, const std::string&) override {}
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

// The memory the process holds, in kB: resident memory, after freed memory has gone back to the
// system. Under AddressSanitizer, whose shadow memory, quarantine and records of allocations
// grow resident memory by themselves, it is the memory allocated and not yet freed.
long HeldKilobytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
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
    long residentAfterWarmUp = 0;
    long residentAtEnd = 0;
    long updates = 0;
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
        std::vector<std::string> lstshares;
        for (int i = 0; i < kShares; ++i)
            lstshares.push_back("S" + std::to_string(i) + ",5,900,1,GB,0");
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
                QCoreApplication::processEvents();
                if (updates == settings.warmUp) residentAfterWarmUp = HeldKilobytes();
                if (updates % 50 == 0) filesAtMost = std::max(filesAtMost, OpenFiles());
                if (settings.trace && updates % 250 == 0) {
                    std::printf("%ld updates: %ld kB held, %d open files\n", updates,
                                HeldKilobytes(), OpenFiles());
                }
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            residentAtEnd = HeldKilobytes();
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int filesAtEnd = OpenFiles();
    qInstallMessageHandler(nullptr);

    std::printf("updates %ld (seed %u)\n", updates, settings.seed);
    for (const auto& [line, count] : logged) std::printf("  %6ld  %s\n", count, line.c_str());
    std::printf("open files: %d at start, %d at most, %d at end\n", filesAtStart, filesAtMost,
                filesAtEnd);
    std::printf("memory held: %ld kB after %ld updates, %ld kB at end\n", residentAfterWarmUp,
                settings.warmUp, residentAtEnd);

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
    check(updates > settings.warmUp, "the run ended within the warm-up");
    check(residentAtEnd - residentAfterWarmUp < 1024, "memory held grew by 1 MB or more");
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
        } else {
            std::fprintf(stderr, "usage: %s [--updates N] [--seconds S] [--seed X] [--trace]\n",
                         argv[0]);
            return 2;
        }
    }
    return quotelark::soak::Run(settings);
}
