// SPDX-License-Identifier: GPL-3.0-or-later
// scripts/run.sh as a user meets it: the script starts the gateway and the program on a private
// desktop, says once when the live sources cannot be reached, and says what it found when a
// server already listens on its port. It runs the build's programs (a private copy of the
// program folder, through QUOTELARK_PROGRAM_FOLDER) on a port of the test's own (QUOTELARK_PORT).
//
// The whole test process runs in a network namespace of its own where only loopback is up, as on
// a machine without a network: nothing it starts can reach past loopback, not even a name server.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "DesktopSession.h"
#include "FakeLiveSource.h"
#include "GatewayScenarios.h"

namespace quotelark::e2e {
namespace {

// Whether the process runs without a network: set once, before any test.
bool withoutNetwork = false;
std::string networkError;

bool WriteFile(const char* path, const std::string& text) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) &&
           file.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
}

// Moves the process into a network namespace of its own (as root directly, otherwise inside a
// user namespace that maps the user to itself) and brings its loopback up.
bool EnterNetworkOfItsOwn(std::string& error) {
    if (::geteuid() != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            error = std::string("unshare: ") + std::strerror(errno);
            return false;
        }
        if (!WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map",
                       std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map",
                       std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
            error = "cannot map the user into the new namespace";
            return false;
        }
    } else if (::unshare(CLONE_NEWNET) != 0) {
        error = std::string("unshare: ") + std::strerror(errno);
        return false;
    }
    const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        error = "no socket";
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(sock, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ::ioctl(sock, SIOCSIFFLAGS, &request) == 0;
    ::close(sock);
    if (!up) error = std::string("cannot bring loopback up: ") + std::strerror(errno);
    return up;
}

class NetworkOfItsOwn : public ::testing::Environment {
  public:
    void SetUp() override { withoutNetwork = EnterNetworkOfItsOwn(networkError); }
};
[[maybe_unused]] auto* const kNetwork = ::testing::AddGlobalTestEnvironment(new NetworkOfItsOwn);

const QString kOfflineHint =
    "The live quote sources cannot be reached (is there no network?): the icons will show "
    "errors. For simulated prices, run scripts/run.sh --simulate.";

// The children of the script that are neither the program nor the gateway: while there is one,
// the script's check of the sources may still speak.
int HelpersOf(qint64 script) {
    int helpers = 0;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks, so it ends at the last ')'.
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QByteArray name = text.mid(open + 1, close - open - 1);
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (rest.size() < 2 || rest[1].toLongLong() != script || rest[0] == "Z") continue;
        if (name != "quotelark" && name != "quotelark-quote") ++helpers;
    }
    return helpers;
}

// The script's child of that name (the program is "quotelark"); 0 when there is none.
qint64 ChildNamed(qint64 script, const QByteArray& wanted) {
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == script && rest[0] != "Z" &&
            text.mid(open + 1, close - open - 1) == wanted) {
            return entry.toLongLong();
        }
    }
    return 0;
}

struct Run {
    QString mode;     // "" (live prices) or "--simulate"
    QString sources;  // the gateway's source addresses, for a gateway that the script starts
    int port = 0;
};

// The script as on a fresh clone: no share list and no settings; it is told only the port.
bool StartScript(DesktopSession& session, const Run& run) {
    ProgramOptions options = GatewayProgram({}, run.port);
    options.executable = QStringLiteral(QUOTELARK_RUN_SCRIPT);
    if (!run.mode.isEmpty()) options.arguments = {run.mode};
    options.writeShareList = false;  // the script writes its sample list
    options.writeSettings = false;   // and the settings that name the port
    options.environment = {{"QUOTELARK_PROGRAM_FOLDER", "."},  // the script starts there
                           {"QUOTELARK_PORT", QString::number(run.port)},
                           // Every request in the log, with its address.
                           {"QT_LOGGING_RULES", "quotelark.transfer.debug=true"}};
    if (!run.sources.isEmpty()) {
        options.environment.insert("QUOTELARK_YAHOO_BASE", run.sources);
        options.environment.insert("QUOTELARK_COOKIE_BASE", run.sources + "/fc");
        options.environment.insert("QUOTELARK_NASDAQ_BASE", run.sources + "/nasdaq");
    }
    return session.StartProgram(options);
}

QString Output(DesktopSession& session) { return QString::fromUtf8(session.ProgramOutput()); }

// Waits for the script's check of the sources to end (a script for live prices makes one).
bool CheckEnded(DesktopSession& session) {
    const qint64 script = session.ProgramProcessId();
    return session.WaitFor([&] { return script == 0 || HelpersOf(script) == 0; }, 30s);
}

// Waits for the program's four icons, with a tip that 'shown' accepts, or for the script to end
// first (what follows says what it did); the tips when neither came.
::testing::AssertionResult IconsShow(DesktopSession& session, const std::function<bool()>& shown) {
    if (session.WaitFor(
            [&] { return !session.ProgramRunning() || (session.ItemCount() == 4 && shown()); },
            60s)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << Tips(session).toStdString();
}

// Starts the script and waits for its program's icons, as IconsShow does.
::testing::AssertionResult ScriptShowsIcons(DesktopSession& session, const Run& run,
                                            const std::function<bool()>& shown) {
    if (!StartScript(session, run)) {
        return ::testing::AssertionFailure() << session.Error().toStdString();
    }
    return IconsShow(session, shown);
}

// Exit from the first icon's menu: the program ends, and then the script, with code 0.
void ExitThroughTheMenu(DesktopSession& session) {
    PickFromMenu(session, 0, {"Up", "Return"});
    ASSERT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 20s))
        << Output(session).toStdString();
    EXPECT_EQ(session.ProgramExitCode(), 0) << Output(session).toStdString();
}

// Live prices on a machine without a network: the icons show errors, and the script says so
// once, naming --simulate. Its check gives up after nine seconds, so a hint that comes at all
// comes within ten.
TEST(RunScriptTest, WithoutANetworkTheScriptSaysSoOnceAndNamesSimulate) {
    if (!withoutNetwork) GTEST_SKIP() << "no network namespace of its own: " << networkError;
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    const int port = UnusedPort();
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(StartScript(session, {"", "http://quotes.invalid", port}))
        << session.Error().toStdString();
    ASSERT_TRUE(session.WaitFor(
        [&] { return !session.ProgramRunning() || Output(session).contains(kOfflineHint); }, 60s))
        << Output(session).toStdString();
    ::testing::Test::RecordProperty("hint_ms", static_cast<int>(sinceStart.elapsed()));
    std::printf("the hint came %lld ms after the script started\n",
                static_cast<long long>(sinceStart.elapsed()));
    const QString failed = "Last Update:  Cannot find share value";
    ASSERT_TRUE(IconsShow(session, [&] { return session.Tip(0).startsWith(failed); }));
    ASSERT_TRUE(CheckEnded(session));
    EXPECT_EQ(Output(session).count(kOfflineHint), 1) << Output(session).toStdString();
    EXPECT_TRUE(Output(session).contains("Created a sample share list"));
    EXPECT_TRUE(Listens(port)) << "the script's gateway serves the program";

    ExitThroughTheMenu(session);
    EXPECT_TRUE(session.WaitFor([&] { return !Listens(port); }, 10s))
        << "the script's gateway outlived it";
    EXPECT_EQ(Output(session).count(kOfflineHint), 1);
}

// Sources that answer: the tips show their prices, and the script says nothing about a network.
TEST(RunScriptTest, WithSourcesThatAnswerTheScriptSaysNothingOfANetwork) {
    testing::FakeLiveSource fake;
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    const int port = UnusedPort();
    ASSERT_TRUE(ScriptShowsIcons(session, {"", QString::fromStdString(fake.Base()), port},
                                 [&] { return session.Tip(1).startsWith("72.46 - (VOD)"); }));
    EXPECT_TRUE(session.Tip(0).startsWith("231.40 - (AAPL) - Updated "))
        << Tips(session).toStdString();
    ASSERT_TRUE(CheckEnded(session));
    EXPECT_GE(fake.Count("chart:AAPL"), 1);
    EXPECT_FALSE(Output(session).contains("cannot be reached")) << Output(session).toStdString();

    ExitThroughTheMenu(session);
    EXPECT_TRUE(session.WaitFor([&] { return !Listens(port); }, 10s))
        << "the script's gateway outlived it";
}

// Simulated prices from scratch: the script says so, starts the simulation and the program, and a
// signal to the script (the end of the session, a kill) ends the program and the simulation too.
TEST(RunScriptTest, SimulatedPricesAndTheScriptsEndEndsAll) {
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    const int port = UnusedPort();
    ASSERT_TRUE(ScriptShowsIcons(session, {"--simulate", "", port},
                                 [&] { return session.Tip(0).contains("(LARK) - Updated "); }));
    EXPECT_TRUE(Output(session).startsWith(
        "Simulated prices: made up by the local quote server, not real ones."))
        << Output(session).toStdString();
    const qint64 program = ChildNamed(session.ProgramProcessId(), "quotelark");
    ASSERT_NE(program, 0);
    ASSERT_TRUE(Listens(port));

    ASSERT_EQ(kill(static_cast<pid_t>(session.ProgramProcessId()), SIGTERM), 0);
    ASSERT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 20s));
    EXPECT_NE(kill(static_cast<pid_t>(program), 0), 0) << "the program outlived the script";
    EXPECT_FALSE(Listens(port)) << "the simulation outlived the script";
    EXPECT_FALSE(LockFileThere(session));
}

// The gateway of the script's run: its own child (as the script once started it) or the
// program's; 0 when there is none.
qint64 GatewayOfTheRun(qint64 script) {
    const qint64 own = ChildNamed(script, "quotelark-quote");
    return own != 0 ? own : GatewayOf(ChildNamed(script, "quotelark"));
}

// QUOTELARK_PORT alone, with no settings of the user's: the program asks the simulation on that
// port, and nothing else (the log names every request; the default port is never asked).
TEST(RunScriptTest, TheProgramAsksTheGatewayOnThePortTheScriptWasGiven) {
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    const int port = UnusedPort();
    ASSERT_NE(port, 8642);
    ASSERT_TRUE(ScriptShowsIcons(session, {"--simulate", "", port},
                                 [&] { return session.Tip(0).contains(" - (LARK) - Updated "); }));
    EXPECT_TRUE(Listens(port));
    const QString output = Output(session);
    EXPECT_TRUE(output.contains(
        QStringLiteral("http://127.0.0.1:%1/investor/quotes/quotes.asp?Symbol=GB%3ALARK")
            .arg(port)))
        << output.toStdString();
    EXPECT_FALSE(output.contains(":8642")) << output.toStdString();
    ExitThroughTheMenu(session);
    EXPECT_FALSE(Listens(port)) << "the script ended before the gateway";
}

// The simulation's gateway dies while the program runs; one Refresh brings the simulation back,
// not a live gateway without its sources.
TEST(RunScriptTest, TheSimulationFoundGoneIsStartedAgainAsTheSimulation) {
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    const int port = UnusedPort();
    const auto simulated = [&] { return session.Tip(0).contains(" - (LARK) - Updated "); };
    ASSERT_TRUE(ScriptShowsIcons(session, {"--simulate", "", port}, simulated));
    const qint64 script = session.ProgramProcessId();
    const qint64 first = GatewayOfTheRun(script);
    ASSERT_NE(first, 0);

    ASSERT_EQ(kill(static_cast<pid_t>(first), SIGKILL), 0);
    ASSERT_TRUE(session.WaitFor([&] { return !Listens(port); }, 60s));
    PickFromMenu(session, 0, {"Down", "Return"});
    // The Refresh starts a gateway while it fetches, then shows what came.
    ASSERT_TRUE(session.WaitFor(
        [&] {
            const qint64 now = GatewayOfTheRun(script);
            return !session.ProgramRunning() ||
                   (now != 0 && now != first &&
                    (simulated() || session.Tip(0).contains("Cannot find share value")));
        },
        60s))
        << Tips(session).toStdString();
    EXPECT_TRUE(simulated()) << Tips(session).toStdString();
    ExitThroughTheMenu(session);
}

// A run with simulated prices, then one with real prices: the real run's list is its own sample
// in the user's data folder, never the simulation's made-up shares, and neither lies beside the
// build's programs.
TEST(RunScriptTest, TheSimulationsListNeverBecomesTheRealList) {
    testing::FakeLiveSource fake;
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    const int port = UnusedPort();
    ASSERT_TRUE(ScriptShowsIcons(session, {"--simulate", "", port},
                                 [&] { return session.Tip(0).contains("(LARK) - Updated "); }));
    ExitThroughTheMenu(session);
    EXPECT_FALSE(QFile::exists(session.ProgramFolder() + "quotelark.dat"));
    EXPECT_FALSE(QFile::exists(session.UserDataFolder() + "quotelark.dat"));

    ASSERT_TRUE(ScriptShowsIcons(session, {"", QString::fromStdString(fake.Base()), port},
                                 [&] { return session.Tip(0).startsWith("231.40 - (AAPL)"); }));
    ExitThroughTheMenu(session);
    QFile list(session.UserDataFolder() + "quotelark.dat");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray shares = list.readAll();
    EXPECT_TRUE(shares.startsWith("AAPL,")) << shares.toStdString();
    EXPECT_FALSE(shares.contains("LARK")) << shares.toStdString();
    EXPECT_FALSE(QFile::exists(session.ProgramFolder() + "quotelark.dat"));
}

// The README's commands that run the program, as it writes them: the lines of its command blocks
// that start the script, without what follows a "#". Empty when the README cannot be read.
QStringList ReadmeRunCommands() {
    QFile readme(QStringLiteral(QUOTELARK_README));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList commands;
    for (const QByteArray& raw : readme.readAll().split('\n')) {
        if (!raw.startsWith("    ")) continue;  // a command block's line
        const QString line = QString::fromUtf8(raw).section('#', 0, 0).trimmed();
        if (line == "scripts/run.sh" || line.startsWith("scripts/run.sh ")) commands << line;
    }
    return commands;
}

// Each way the README tells a reader to run the program works as written: the script with the
// README's arguments, simulated prices or real ones (from a fake of the public sources), shows a
// price in every icon's tip and ends through the menu.
TEST(RunScriptTest, EveryRunCommandOfTheReadmeWorksAsItIsWritten) {
    const QStringList commands = ReadmeRunCommands();
    ASSERT_TRUE(commands.contains("scripts/run.sh")) << commands.join('|').toStdString();
    ASSERT_TRUE(commands.contains("scripts/run.sh --simulate")) << commands.join('|').toStdString();
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        const QStringList words = command.split(' ', Qt::SkipEmptyParts);
        ASSERT_LE(words.size(), 2) << "a run command the test does not know how to start";
        const QString mode = words.value(1);
        ASSERT_TRUE(mode.isEmpty() || mode == "--simulate");
        testing::FakeLiveSource fake;
        DesktopSession session;
        ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
        const int port = UnusedPort();
        const QString shown =
            mode.isEmpty() ? "231.40 - (AAPL) - Updated " : " - (LARK) - Updated ";
        ASSERT_TRUE(ScriptShowsIcons(session, {mode, QString::fromStdString(fake.Base()), port},
                                     [&] { return session.Tip(0).contains(shown); }));
        ExitThroughTheMenu(session);
        EXPECT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 20s));
    }
}

// A server already listens on the port: the script uses it, says so, warns when its mode is not
// the one asked for, and leaves it running when it ends.
struct ListeningCase {
    const char* name;
    bool liveServer;
    QString mode;
    QString warning;  // "" for none
};

void PrintTo(const ListeningCase& with, std::ostream* out) { *out << with.name; }

class AlreadyListeningTest : public ::testing::TestWithParam<ListeningCase> {};

const QString kLiveWarning = "It serves live prices, not simulated ones: stop it first.";
const QString kNotLiveWarning = "It may not serve live prices: stop it first for real prices.";

TEST_P(AlreadyListeningTest, TheScriptUsesItAndWarnsOfTheWrongMode) {
    const ListeningCase& with = GetParam();
    testing::FakeLiveSource fake;
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    QStringList server;
    if (with.liveServer) {
        server = {"--live",
                  "--yahoo-base",
                  QString::fromStdString(fake.Base()),
                  "--cookie-base",
                  QString::fromStdString(fake.CookieBase()),
                  "--nasdaq-base",
                  QString::fromStdString(fake.NasdaqBase())};
    }
    ASSERT_TRUE(session.StartQuoteServer(server)) << session.Error().toStdString();
    const int port = session.QuoteServerPort();
    ASSERT_TRUE(StartScript(session, {with.mode, "", port})) << session.Error().toStdString();
    // What the script says of the server comes before the program starts.
    ASSERT_TRUE(
        session.WaitFor([&] { return !session.ProgramRunning() || session.ItemCount() == 4; }, 60s))
        << Output(session).toStdString();
    if (with.mode.isEmpty()) {
        ASSERT_TRUE(CheckEnded(session));
    }
    const QString output = Output(session);
    EXPECT_TRUE(output.contains(
        QStringLiteral("Something already listens on 127.0.0.1:%1; using it as the quote server.")
            .arg(port)))
        << output.toStdString();
    for (const QString& warning : {kLiveWarning, kNotLiveWarning}) {
        EXPECT_EQ(output.count(warning), warning == with.warning ? 1 : 0)
            << warning.toStdString() << "\n--- the script said:\n"
            << output.toStdString();
    }
    EXPECT_FALSE(output.contains("cannot be reached")) << output.toStdString();

    ExitThroughTheMenu(session);
    EXPECT_NE(session.QuoteServerPort(), 0) << "the script stopped a server it did not start";
    EXPECT_TRUE(Listens(port));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, AlreadyListeningTest,
    ::testing::Values(ListeningCase{"SimulatedServerLiveScript", false, "", kNotLiveWarning},
                      ListeningCase{"SimulatedServerSimulatedScript", false, "--simulate", ""},
                      ListeningCase{"LiveServerSimulatedScript", true, "--simulate", kLiveWarning},
                      ListeningCase{"LiveServerLiveScript", true, "", ""}),
    [](const ::testing::TestParamInfo<ListeningCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quotelark::e2e
