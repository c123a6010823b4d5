// SPDX-License-Identifier: GPL-3.0-or-later
// Resident memory of the program showing twenty shares, beside a bare Qt program showing twenty
// tray icons, both on the end-to-end tests' private desktop. Reported as counters (kB): right
// after the load (resident_kB), and for the program also in its steady state (steady_kB): after
// 30 more rounds of updates of all twenty shares, with its minute run fast and prices that
// move, so that pictures and tips change as they do through a user's day.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include "DesktopSession.h"

namespace quotelark::e2e {
namespace {

constexpr int kShares = 20;
constexpr int kSteadyRounds = 30;

// The process started in the session: the one whose runtime folder is the session's own.
long FindPid(const QString& executable, const QString& runtimeFolder) {
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool numeric = false;
        const long pid = entry.toLong(&numeric);
        if (!numeric) continue;
        if (QFileInfo("/proc/" + entry + "/exe").symLinkTarget() != wanted) continue;
        QFile environ("/proc/" + entry + "/environ");
        if (!environ.open(QIODevice::ReadOnly)) continue;
        if (environ.readAll().split('\0').contains("XDG_RUNTIME_DIR=" + runtimeFolder.toUtf8())) {
            return pid;
        }
    }
    return -1;
}

// VmRSS of a process, in kB; -1 when it cannot be read.
double ResidentKb(long pid) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble();
    }
    return -1;
}

// How many updates the program has reported (its update debug lines) so far.
int UpdatesReported(DesktopSession& session) {
    static const QRegularExpression update(QStringLiteral("quotelark\\.update: share \\d+ "));
    int count = 0;
    for (auto match = update.globalMatch(QString::fromUtf8(session.ProgramOutput()));
         match.hasNext(); match.next()) {
        ++count;
    }
    return count;
}

// Starts the program in a fresh session, waits until all twenty icons have settled, lets it
// rest a moment and reads its resident memory; with steadyUpdates, once more after that many
// further updates.
void Measure(benchmark::State& bench, const ProgramOptions& options, bool quoteServer,
             const std::function<bool(DesktopSession&)>& settled, int steadyUpdates = 0) {
    for (auto _ : bench) {
        DesktopSession session;
        if (!session.Ready() || (quoteServer && !session.StartQuoteServer()) ||
            !session.StartProgram(options)) {
            bench.SkipWithError(session.Error().toStdString().c_str());
            return;
        }
        if (!session.WaitFor([&] { return settled(session); }, std::chrono::seconds(120))) {
            bench.SkipWithError("the icons did not settle");
            return;
        }
        session.Pump(std::chrono::seconds(2));
        const QString program = QDir::isAbsolutePath(options.executable)
                                    ? options.executable
                                    : session.ProgramFolder() + options.executable;
        const long pid = FindPid(program, QDir::cleanPath(session.ProgramFolder() + "../runtime"));
        const double kb = pid > 0 ? ResidentKb(pid) : -1;
        if (kb <= 0) {
            bench.SkipWithError("cannot read the program's memory");
            return;
        }
        bench.counters["resident_kB"] = kb;
        if (steadyUpdates <= 0) continue;
        const int target = UpdatesReported(session) + steadyUpdates;
        if (!session.WaitFor([&] { return UpdatesReported(session) >= target; },
                             std::chrono::minutes(10))) {
            bench.SkipWithError("the rounds of updates did not come");
            return;
        }
        session.Pump(std::chrono::seconds(2));
        const double steady = ResidentKb(pid);
        bench.counters["steady_kB"] = steady;
        bench.counters["steady_minus_load_kB"] = steady - kb;
    }
}

void BM_ProgramWithTwentyShares(benchmark::State& bench) {
    ProgramOptions options;
    // Every share every (fast) minute, on the simulated server's moving prices.
    static const char* const kCodes[] = {"LARK", "WREN", "KITE", "ROBN"};
    for (int i = 0; i < kShares; ++i) {
        options.shareList += QByteArray(kCodes[i % 4]) + ",,,1,GB,0\r\n";
    }
    options.environment.insert("QUOTELARK_TEST_MINUTE_MS", "200");
    options.environment.insert("QT_LOGGING_RULES", "quotelark.update.debug=true");
    Measure(
        bench, options, true,
        [](DesktopSession& session) {
            if (session.ItemCount() != kShares) return false;
            for (int i = 0; i < kShares; ++i) {
                if (!session.Tip(i).contains(" - Updated ")) return false;
            }
            return true;
        },
        kSteadyRounds * kShares);
}
BENCHMARK(BM_ProgramWithTwentyShares)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareQtTwentyIcons(benchmark::State& bench) {
    ProgramOptions options;
    options.executable = QUOTELARK_E2E_PROBE;
    for (int i = 0; i < kShares; ++i) options.arguments << QString("icon %1").arg(i);
    Measure(bench, options, false,
            [](DesktopSession& session) { return session.ItemCount() == kShares; });
}
BENCHMARK(BM_BareQtTwentyIcons)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quotelark::e2e
