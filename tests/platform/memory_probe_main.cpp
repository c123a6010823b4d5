// SPDX-License-Identifier: GPL-3.0-or-later
// The bounded-memory tests, and the probe they run as a child process: started with
// "--fetch <address>", it makes one request through the program's transfer, with the program's
// time limit and body cap, lets a second pass, and prints how many bytes came back and the most
// heap the process held above what it held before the request.
//
// The heap is the allocator's own count of bytes in use, read before every event the probe's
// thread handles (each piece of a body comes as one) and once more at the end. Unlike resident
// memory it does not count what the allocator keeps for reuse, nor what AddressSanitizer holds
// back or maps for itself, so neither the sanitizer nor how fast the reader runs moves it.
//
// With "--hold-interface <ms>" the probe's thread, the one the transfer runs on, stands still
// for that long twice, as a starved user-interface thread would: at the first event a network
// object (a reply or a socket) receives, when the request has just been made, and again once a
// body has begun to come in. Meanwhile nothing of the transfer runs on that thread, and what the
// network layer reads goes on only if something other than that thread reads.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QNetworkReply>
#include <QStringList>
#include <QThread>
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
// Keeps the most heap held, read before every event of the thread it lives in; holds that
// thread still where the probe was told to.
class HeldPeak : public QObject {
  public:
    explicit HeldPeak(unsigned long holdMs) : start_(HeldBytes()), peak_(start_), holdMs_(holdMs) {}
    long Sample() {
        peak_ = std::max(peak_, HeldBytes());
        return peak_;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const long held = HeldBytes();
        peak_ = std::max(peak_, held);
        if (holdMs_ > 0) {
            const bool network = qobject_cast<QNetworkReply*>(watched) != nullptr ||
                                 qobject_cast<QAbstractSocket*>(watched) != nullptr;
            if (network && !heldAtStart_) {
                heldAtStart_ = true;
                Hold();
            } else if (heldAtStart_ && !heldInBody_ && held - start_ > kBodyComing) {
                heldInBody_ = true;
                Hold();
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    // More heap than the transfer's own small state: a body is coming in.
    static constexpr long kBodyComing = 1024 * 1024;

    void Hold() {
        QThread::msleep(holdMs_);
        Sample();
    }

    long start_;
    long peak_;
    unsigned long holdMs_;
    bool heldAtStart_ = false;
    bool heldInBody_ = false;
};

int Probe(int argc, char** argv, const char* address, qint64 bodyCap, unsigned long holdMs) {
    QCoreApplication app(argc, argv);
    quotelark::QtTransfer transfer(
        std::chrono::seconds(quotelark::Transfer::kRequestTimeoutSeconds), bodyCap);
    const long before = HeldBytes();
    HeldPeak peak(holdMs);
    app.installEventFilter(&peak);
    const auto bytes = transfer.FetchBytes(address).body;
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
        unsigned long holdMs = 0;
        for (int i = 3; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--body-cap") == 0)
                bodyCap = std::strtoll(argv[i + 1], nullptr, 10);
            if (std::strcmp(argv[i], "--hold-interface") == 0)
                holdMs = std::strtoul(argv[i + 1], nullptr, 10);
        }
        return Probe(argc, argv, argv[2], bodyCap, holdMs);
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
