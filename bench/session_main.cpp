// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the benchmarks that run the program on the end-to-end tests' private desktop: the
// program folder is the build's own unless QUOTELARK_BIN_DIR names another.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QUOTELARK_BIN_DIR")) {
        qputenv("QUOTELARK_BIN_DIR", QUOTELARK_BIN_DIR);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
