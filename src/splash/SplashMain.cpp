// quotelark-splash: the splash and About window as a short-lived process of its own, started by
// the program. Arguments: the seconds to stay, the message line, the picture file, the web site
// address and the process id of the program that started it. A line "again" on its standard
// input (About chosen again while the window shows) brings the window forward with a fresh
// deadline.
#include <QApplication>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/SharedState.h"
#include "common/Version.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/QtWindowTraits.h"
#include "splash/SplashRules.h"
#include "splash/SplashWindowQt.h"
#include "splash/frmSplash.h"
#include "widgets/Transience.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#include <QSocketNotifier>
#endif

namespace {

// A whole number from the command line; false for anything else.
bool ReadNumber(const char* text, long long& value) {
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && stop != text;
}

// The program that started the window has ended: the window goes with it.
bool ProgramGone(long long programPid) {
#ifdef Q_OS_UNIX
    return static_cast<long long>(::getppid()) != programPid;
#else
    (void)programPid;
    return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quotelark;
    long long seconds = 0;
    long long programPid = 0;
    if (argc != 6 || !ReadNumber(argv[1], seconds) || !ReadNumber(argv[5], programPid)) {
        std::fprintf(stderr,
                     "usage: %s <seconds> <message> <picture file> <web site> <program pid>\n"
                     "The splash window of Quotelark; the program starts it.\n",
                     argc > 0 ? argv[0] : "quotelark-splash");
        return 2;
    }
    // Qt reads no option of its own from the command line: the message line could look like one.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName("quotelark");
    QApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QApplication::setQuitOnLastWindowClosed(false);

    SharedState state;
    state.SplashText = argv[2];
    state.SplashSeconds =
        static_cast<std::int16_t>(std::clamp<long long>(seconds, INT16_MIN, INT16_MAX));
    QtClock clock;
    QtShell shell;
    frmSplash splash({state, clock, shell, argv[3], argv[4], DesktopWindowTraits()});
    ShowOnItsOwn(&splash);
    splash.repaint();
    SplashDeadline deadline(clock, state.SplashSeconds);

#ifdef Q_OS_UNIX
    // The program's requests, one a line; the end of the input only stops the reading.
    QSocketNotifier requests(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&requests, &QSocketNotifier::activated, &splash, [&] {
        char bytes[256];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0) {
            requests.setEnabled(false);
            return;
        }
        pending.append(bytes, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line + "\n" != kSplashAgain) continue;
            deadline.Restart(state.SplashSeconds);
            ShowOnItsOwn(&splash);
            splash.raise();
            splash.activateWindow();
        }
        if (pending.size() > 1024) pending.clear();  // no request is that long
    });
#endif

    // The timed wait: a click may hide the window earlier, the process still ends at the
    // deadline, which is what the program waits for at start-up.
    WaitOutSplash(deadline, [programPid] { return ProgramGone(programPid); });
    return 0;
}
