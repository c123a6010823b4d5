// The bounded-memory tests, and the probe they run as a child process: started with
// "--fetch <address>", it makes one request through the program's transfer, with the program's
// time limit and body cap, lets a second pass, and prints how many bytes came back and the
// process's peak resident memory.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "platform/qt/QtTransfer.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory back, 256 MB of it by default, to catch late uses; held
// back briefly, resident memory tells again what the transfer keeps.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }
#endif

namespace {

long PeakResidentKilobytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

int Probe(int argc, char** argv, const char* address) {
    QCoreApplication app(argc, argv);
    quotelark::QtTransfer transfer;
    const auto bytes = transfer.FetchBytes(address);
    // A connection kept open after the answer must not go on filling memory either.
    QTimer::singleShot(1000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("bytes %zu\npeak %ld\n", bytes.size(), PeakResidentKilobytes());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--fetch") == 0) return Probe(argc, argv, argv[2]);
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
