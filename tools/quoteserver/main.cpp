// quotelark-quoteserver: a local quote server with simulated prices, for trying Quotelark out
// and for its tests. Listens on 127.0.0.1 only.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "QuoteServer.h"

namespace {

constexpr int kDefaultPort = 8642;

// The defaults hold for each option not given on the command line.
struct Options {
    int port = kDefaultPort;
    bool frozen = false;
    double stepSeconds = 30;
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: quotelark-quoteserver [--port N] [--freeze] [--step-seconds S]\n"
                 "  --port N          listen on 127.0.0.1:N (default %d; 0 picks a free port)\n"
                 "  --freeze          prices stay where they are\n"
                 "  --step-seconds S  seconds between price changes (default 30)\n"
                 "The port is printed on the first line of standard output.\n",
                 kDefaultPort);
}

// Accepts the text only when the whole of it is a number: "80x" stops at the x and is refused, as
// are an empty text and a value too large for T.
template <typename T>
bool ReadNumber(const char* text, T& value) {
    const char* end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && end != text;
}

// false with a message when the arguments are not understood.
bool ParseOptions(int argc, char** argv, Options& options, bool& help) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after a help request, so a bad argument later on still ends in an
            // error.
            help = true;
        } else if (arg == "--freeze") {
            options.frozen = true;
        } else if (arg == "--port" && hasValue) {
            // ++i steps onto the value, so the message below shows the value and the loop does not
            // read it again as an option.
            if (!ReadNumber(argv[++i], options.port) || options.port < 0 || options.port > 65535) {
                std::fprintf(stderr, "quotelark-quoteserver: bad port '%s'\n", argv[i]);
                return false;
            }
        } else if (arg == "--step-seconds" && hasValue) {
            // Written as a negated >= because from_chars accepts "nan", which fails every
            // comparison and would slip past a plain < test.
            if (!ReadNumber(argv[++i], options.stepSeconds) || !(options.stepSeconds >= 0.001) ||
                options.stepSeconds > 1e9) {
                std::fprintf(stderr, "quotelark-quoteserver: bad step '%s'\n", argv[i]);
                return false;
            }
        } else if (arg == "--port" || arg == "--step-seconds") {
            // Reached only when the option is the last argument, as the branches above take it
            // when a value follows.
            std::fprintf(stderr, "quotelark-quoteserver: %s wants a value\n", arg.c_str());
            return false;
        } else {
            std::fprintf(stderr, "quotelark-quoteserver: unknown argument '%s'\n", arg.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

// Exit codes: 0 after help or a normal stop, 1 when the server cannot listen or ends unexpectedly,
// 2 for bad arguments.
int main(int argc, char** argv) {
    Options options;
    bool help = false;
    if (!ParseOptions(argc, argv, options, help)) {
        PrintUsage(stderr);
        return 2;
    }
    if (help) {
        PrintUsage(stdout);
        return 0;
    }

    // SIGINT and SIGTERM are taken by a waiting thread, which stops the server cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // This must come before any thread starts, because new threads inherit the mask. A thread with
    // these signals unblocked could receive one and end the process by the default action.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared before the server because the routes hold a reference to it, so it must be
    // destroyed after the server.
    quotelark::quoteserver::PriceModel model(options.frozen, options.stepSeconds);
    httplib::Server server;
    quotelark::quoteserver::InstallRoutes(server, model);

    const char* host = "127.0.0.1";
    int port = options.port;
    if (port == 0) {
        // Returns the port the system chose, or a negative number on failure, which the check
        // below handles together with the -1 of a failed fixed port.
        port = server.bind_to_any_port(host);
    } else if (!server.bind_to_port(host, port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "quotelark-quoteserver: cannot listen on %s:%d\n", host, options.port);
        return 1;
    }
    std::printf("%d\n", port);
    // Output to a pipe is buffered, so without the flush a program waiting for the port line would
    // not get it while the server runs.
    std::fflush(stdout);
    std::fprintf(stderr, "quotelark-quoteserver: serving http://%s:%d/%s\n", host, port,
                 options.frozen ? " (prices frozen)" : "");

    std::thread stopper([&] {
        int signal = 0;
        // Takes a blocked signal as soon as one is pending; stopping the server then lets
        // listen_after_bind return in the main thread.
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    bool served = server.listen_after_bind();
    if (!served) std::fprintf(stderr, "quotelark-quoteserver: the server stopped unexpectedly\n");
    // Wake the stopper if the server ended by itself.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // A std::thread destroyed while still joinable ends the program, and this one also uses the
    // server and the signal set by reference.
    stopper.join();
    return served ? 0 : 1;
}
