// The bounded-memory tests, and the probe they run as a child process: started with
// "--fetch <address>", it makes one request through the program's transfer, with the program's
// time limit and body cap, lets a second pass, and prints how many bytes came back and the most
// heap the process held above what it held before the request.
//
// The heap is the allocator's own count of bytes in use, read before every event the probe's
// thread handles (each piece of a body comes as one) and once more at the end. Unlike resident
// memory it does not count what the allocator keeps for reuse, nor what AddressSanitizer holds
// back or maps for itself, so neither the sanitizer nor how fast the reader runs moves it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/qt/QtTransfer.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of bytes allocated and not yet freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quotelark::testing {
// Arguments the tests add to every probe's command line (see main).
QStringList extraProbeArguments;
}  // namespace quotelark::testing

namespace {

long HeldBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();  // every arena's, and mapped blocks
    return static_cast<long>(info.uordblks + info.hblkhd);
#endif
}

// Keeps the most heap held, read before every event of the thread it lives in.
class HeldPeak : public QObject {
  public:
    HeldPeak() : peak_(HeldBytes()) {}
    long Sample() {
        peak_ = std::max(peak_, HeldBytes());
        return peak_;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        Sample();
        return QObject::eventFilter(watched, event);
    }

  private:
    long peak_;
};

int Probe(int argc, char** argv, const char* address, qint64 bodyCap) {
    QCoreApplication app(argc, argv);
    quotelark::QtTransfer transfer(
        std::chrono::seconds(quotelark::Transfer::kRequestTimeoutSeconds), bodyCap);
    const long before = HeldBytes();
    HeldPeak peak;
    app.installEventFilter(&peak);
    const auto bytes = transfer.FetchBytes(address);
    // A connection kept open after the answer must not go on filling memory either.
    QTimer::singleShot(1000, &app, &QCoreApplication::quit);
    app.exec();
    app.removeEventFilter(&peak);
    std::printf("bytes %zu\nheld %ld\n", bytes.size(), peak.Sample() - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--fetch") == 0) {
        qint64 bodyCap = quotelark::QtTransfer::kDefaultBodyCap;
        if (argc == 5 && std::strcmp(argv[3], "--body-cap") == 0) {
            bodyCap = std::strtoll(argv[4], nullptr, 10);
        }
        return Probe(argc, argv, argv[2], bodyCap);
    }
    testing::InitGoogleTest(&argc, argv);
    // "--body-cap N" gives the probes a cap other than the program's, to show that the memory
    // check fails when the transfer holds more than the program's cap lets it.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--body-cap") == 0) {
            quotelark::testing::extraProbeArguments = {"--body-cap", argv[i + 1]};
        }
    }
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
