// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program for hundreds of updates, as a user leaves it running: the real program on
// the end-to-end tests' private desktop, against the simulated quote server (prices that move,
// so the icons change pictures and tips), with its minute run fast. Its resident memory, open
// files and threads are sampled after every update it reports; memory is judged as the share
// update's soak judges it: by floors, not moments. The lowest sample of the first window after
// the warm-up is compared with the lowest of the last window, as bytes per update between them;
// open files and threads must end where they were after the warm-up.
//
//   program_soak [--tray published|xembed] [--shares N] [--updates N] [--warm-up N]
//                [--window N] [--limit BYTES] [--minute-ms MS] [--samples FILE]
//
// --tray published: a StatusNotifierItem watcher with a host (the program publishes its own
// items); xembed: an XEmbed tray (trayer) and no watcher (Qt's own tray icons).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DesktopSession.h"

namespace quotelark::soak {
namespace {

using namespace std::chrono_literals;
using e2e::DesktopSession;
using e2e::ProgramOptions;
using e2e::SessionOptions;

struct Options {
    bool published = true;
    int shares = 20;
    int updates = 2000;
    int warmUp = 400;
    int window = 200;
    double limit = 200;  // bytes per update
    int minuteMs = 200;
    QString samples;
};

struct Sample {
    double seconds = 0;  // since the program started
    int updates = 0;
    long residentKb = 0;
    int openFiles = 0;
    int threads = 0;
};

long StatusField(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<qsizetype>(std::strlen(field)))
                .trimmed()
                .split(' ')
                .first()
                .toLong();
        }
    }
    return -1;
}

Sample Read(qint64 pid, int updates) {
    Sample sample;
    sample.updates = updates;
    sample.residentKb = StatusField(pid, "VmRSS:");
    sample.threads = static_cast<int>(StatusField(pid, "Threads:"));
    sample.openFiles = static_cast<int>(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                                            .entryList(QDir::NoDotAndDotDot | QDir::System)
                                            .size());
    return sample;
}

bool ParseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return false;
        ++i;
        if (name == "--tray") {
            options.published = std::strcmp(value, "xembed") != 0;
        } else if (name == "--shares") {
            options.shares = std::atoi(value);
        } else if (name == "--updates") {
            options.updates = std::atoi(value);
        } else if (name == "--warm-up") {
            options.warmUp = std::atoi(value);
        } else if (name == "--window") {
            options.window = std::atoi(value);
        } else if (name == "--limit") {
            options.limit = std::atof(value);
        } else if (name == "--minute-ms") {
            options.minuteMs = std::atoi(value);
        } else if (name == "--samples") {
            options.samples = QString::fromLocal8Bit(value);
        } else {
            return false;
        }
    }
    return options.shares > 0 && options.window > 0 &&
           options.updates >= options.warmUp + 2 * options.window;
}

// The lowest resident memory among the samples taken from `from` updates on, before `to`.
long Floor(const std::vector<Sample>& samples, int from, int to) {
    long floor = -1;
    for (const Sample& sample : samples) {
        if (sample.updates < from || sample.updates >= to) continue;
        if (floor < 0 || sample.residentKb < floor) floor = sample.residentKb;
    }
    return floor;
}

int Run(const Options& options) {
    SessionOptions sessionOptions;
    sessionOptions.withWatcher = options.published;
    DesktopSession session(sessionOptions);
    if (!session.Ready()) {
        std::printf("FAILED: no desktop: %s\n", qPrintable(session.Error()));
        return 1;
    }
    if (!options.published && !session.StartXEmbedTray()) {
        std::printf("FAILED: no XEmbed tray: %s\n", qPrintable(session.Error()));
        return 1;
    }
    if (!session.StartQuoteServer()) {
        std::printf("FAILED: no quote server: %s\n", qPrintable(session.Error()));
        return 1;
    }
    static const char* const kCodes[] = {"LARK", "WREN", "KITE", "ROBN"};
    static const char* const kCountries[] = {"GB", "US", "GB", "DE"};
    ProgramOptions program;
    for (int i = 0; i < options.shares; ++i) {
        // Every share every minute; some with triggers, so that alerts come and go too.
        const int kind = i % 4;
        program.shareList += QByteArray(kCodes[kind]) + (kind == 1 ? ",2000," : ",,") +
                             (kind == 2 ? "1," : ",") + "1," + kCountries[kind] + ",0\r\n";
    }
    program.environment.insert("QUOTELARK_TEST_MINUTE_MS", QString::number(options.minuteMs));
    program.environment.insert("QT_LOGGING_RULES", "quotelark.update.debug=true");
    if (!session.StartProgram(program)) {
        std::printf("FAILED: the program did not start: %s\n", qPrintable(session.Error()));
        return 1;
    }
    const qint64 pid = session.ProgramProcessId();
    static const QRegularExpression update(QStringLiteral("quotelark\\.update: share \\d+ "));

    std::vector<Sample> samples;
    // Every sample goes to the file named as it is taken: a long run can be followed while it
    // runs, and one that ends early leaves what it saw.
    QFile file(options.samples);
    QTextStream out(&file);
    const bool writing = !options.samples.isEmpty() &&
                         file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    if (writing) {
        out << "seconds updates resident_kB open_files threads\n";
        out.flush();
    }
    const auto WriteSample = [&](const Sample& s) {
        if (!writing) return;
        out << s.seconds << ' ' << s.updates << ' ' << s.residentKb << ' ' << s.openFiles << ' '
            << s.threads << '\n';
        out.flush();
    };
    int updates = 0;
    qsizetype read = 0;
    // A safety net only: twice the minutes the updates need, and five more.
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + 5min +
                          2 * std::chrono::milliseconds(options.minuteMs) *
                              ((options.updates + options.shares - 1) / options.shares);
    while (updates < options.updates) {
        if (!session.ProgramRunning()) {
            std::printf("FAILED: the program ended after %d updates\n%s\n", updates,
                        session.ProgramOutput().constData());
            return 1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            std::printf("FAILED: only %d updates came\n", updates);
            return 1;
        }
        session.Pump(50ms);
        const QByteArray output = session.ProgramOutput();
        const int before = updates;
        for (auto match = update.globalMatch(QString::fromUtf8(output.mid(read))); match.hasNext();
             match.next()) {
            ++updates;
        }
        read = output.size();
        if (updates != before) {
            samples.push_back(Read(pid, updates));
            samples.back().seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            WriteSample(samples.back());
        }
    }
    session.StopProgram();

    const int firstFrom = options.warmUp;
    const int lastFrom = updates - options.window;
    const long first = Floor(samples, firstFrom, firstFrom + options.window);
    const long last = Floor(samples, lastFrom, updates + 1);
    const double perUpdate = double(last - first) * 1024.0 / double(lastFrom - firstFrom);
    std::printf(
        "%s tray, %d shares, %d updates: resident floor %ld kB after the warm-up, %ld kB "
        "at the end: %.0f B/update (limit %.0f)\n",
        options.published ? "published" : "XEmbed", options.shares, updates, first, last, perUpdate,
        options.limit);

    // Open files and threads: where they were after the warm-up, give or take a transfer's.
    int filesAfterWarmUp = -1, threadsAfterWarmUp = -1, mostFiles = 0, mostThreads = 0;
    for (const Sample& s : samples) {
        if (s.updates < firstFrom) continue;
        if (filesAfterWarmUp < 0) {
            filesAfterWarmUp = s.openFiles;
            threadsAfterWarmUp = s.threads;
        }
        mostFiles = std::max(mostFiles, s.openFiles);
        mostThreads = std::max(mostThreads, s.threads);
    }
    std::printf("open files %d after the warm-up, at most %d; threads %d, at most %d\n",
                filesAfterWarmUp, mostFiles, threadsAfterWarmUp, mostThreads);

    int status = 0;
    if (first <= 0 || last <= 0) {
        std::printf("FAILED: the program's memory could not be read\n");
        status = 1;
    } else if (perUpdate >= options.limit) {
        std::printf("FAILED: resident memory grew %.0f B/update\n", perUpdate);
        status = 1;
    }
    // A transfer holds a socket or two while it runs; more than that is a leak of files.
    if (mostFiles > filesAfterWarmUp + 4) {
        std::printf("FAILED: open files grew from %d to %d\n", filesAfterWarmUp, mostFiles);
        status = 1;
    }
    if (mostThreads > threadsAfterWarmUp + 2) {
        std::printf("FAILED: threads grew from %d to %d\n", threadsAfterWarmUp, mostThreads);
        status = 1;
    }
    if (status == 0) std::printf("PASSED\n");
    return status;
}

}  // namespace
}  // namespace quotelark::soak

int main(int argc, char** argv) {
    quotelark::soak::Options options;
    if (!quotelark::soak::ParseArguments(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: program_soak [--tray published|xembed] [--shares N] [--updates N] "
                     "[--warm-up N] [--window N] [--limit BYTES] [--minute-ms MS] "
                     "[--samples FILE]\n(updates >= warm-up + 2 windows)\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    return quotelark::soak::Run(options);
}
