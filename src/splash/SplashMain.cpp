// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "platform/qt/ProgramLink.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/QtWindowTraits.h"
#include "splash/SplashRules.h"
#include "splash/SplashWindowQt.h"
#include "splash/frmSplash.h"
#include "widgets/Transience.h"

namespace {

// A whole number from the command line; false for anything else.
bool ReadNumber(const char* text, long long& value) {
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && stop != text;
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

    // The program's requests, one a line on the standard input.
    ProgramLink program(&splash, programPid, [&](const std::string& line) {
        if (line + "\n" != kSplashAgain) return;
        deadline.Restart(state.SplashSeconds);
        ShowOnItsOwn(&splash);
        splash.raise();
        splash.activateWindow();
    });

    // The timed wait: a click may hide the window earlier, the process still ends at the
    // deadline, which is what the program waits for at start-up.
    WaitOutSplash(deadline, [&program] { return program.ProgramGone(); });
    return 0;
}
