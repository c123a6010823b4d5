// SPDX-License-Identifier: GPL-3.0-or-later
// quotelark-e2e-firsticon COMMAND [ARGUMENT...]: runs a command on a private desktop (Xvfb, a
// session bus of its own, our StatusNotifierItem watcher) and prints the seconds from its start
// to the first tray icon with a tip, then ends it. For the README's figure of
// `scripts/run.sh --simulate` on a fresh clone; not a test. Gives up after an hour.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "DesktopSession.h"

int main(int argc, char** argv) {
    using namespace quotelark::e2e;
    if (argc < 2) {
        std::fprintf(stderr, "Usage: quotelark-e2e-firsticon COMMAND [ARGUMENT...]\n");
        return 2;
    }
    // The session copies a program folder before it starts a program; the command brings its own.
    QTemporaryDir empty;
    qputenv("QUOTELARK_BIN_DIR", QFile::encodeName(empty.path()));
    DesktopSession session;
    if (!session.Ready()) {
        std::fprintf(stderr, "no private desktop: %s\n", qPrintable(session.Error()));
        return 1;
    }
    ProgramOptions options;
    options.executable = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) options.arguments << QString::fromLocal8Bit(argv[i]);
    options.writeShareList = false;
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (!session.StartProgram(options)) {
        std::fprintf(stderr, "%s\n", qPrintable(session.Error()));
        return 1;
    }
    const bool shown = session.WaitFor(
        [&] {
            return !session.ProgramRunning() ||
                   (session.ItemCount() > 0 && !session.Tip(0).isEmpty());
        },
        std::chrono::hours(1));
    const qint64 elapsed = sinceStart.elapsed();
    const QByteArray output = session.ProgramOutput();
    std::fwrite(output.data(), 1, static_cast<size_t>(output.size()), stderr);
    if (!shown || !session.ProgramRunning()) {
        std::fprintf(stderr, "no icon with a tip came\n");
        return 1;
    }
    std::printf("first icon with a tip after %.1f s: %s\n", elapsed / 1000.0,
                qPrintable(session.Tip(0)));
    session.StopProgram();
    return 0;
}
