// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program and the local quote gateway it starts, end to end: the same cases for the build's
// program folder and for an installed tree. The gateway's sources are a fake on loopback, or a
// closed loopback port.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "DesktopSession.h"
#include "FakeKeyedSources.h"
#include "FakeLiveSource.h"

namespace quotelark::e2e {

// A loopback port on which nothing listens (it was free a moment ago).
inline int UnusedPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

inline bool Listens(int port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    return socket.waitForConnected(1000);
}

// The process id of the program's gateway (its child running quotelark-quoteserver); 0 if none.
inline qint64 GatewayOf(qint64 program) {
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks, so it ends at the last ')'.
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (text.mid(open + 1, close - open - 1) == "quotelark-quote" && rest.size() > 1 &&
            rest[1].toLongLong() == program && rest[0] != "Z") {
            return pid;
        }
    }
    return 0;
}

struct GatewayCase {
    QString executable = "quotelark";  // as in ProgramOptions
    bool dataInUserFolder = false;
};

inline ProgramOptions GatewayProgram(const GatewayCase& with, int port) {
    ProgramOptions options;
    options.executable = with.executable;
    options.dataInUserFolder = with.dataInUserFolder;
    options.withGateway = true;
    // Not the default port, which a server of the machine's own may hold.
    options.settings =
        QStringLiteral(
            "[Addresses]\nQuoteServerAddress=http://127.0.0.1:%1\n"
            "ChartServerAddress=http://127.0.0.1:%1\nUpdateSiteAddress=127.0.0.1:%1\n")
            .arg(port)
            .toUtf8();
    return options;
}

// Opens the icon's menu and picks an item by keys ("Down" first: Refresh; "Up" first: Exit).
inline void PickFromMenu(DesktopSession& session, int icon, const QStringList& keys) {
    ASSERT_TRUE(session.OpenMenu(icon, 20, 20));
    ASSERT_TRUE(session.PressKeys(keys)) << session.Error().toStdString();
}

// The program's instance lock, in the session's runtime folder.
inline bool LockFileThere(const DesktopSession& session) {
    return QFile::exists(session.RuntimeFolder() + "quotelark.lock");
}

inline QString Tips(DesktopSession& session) {
    QString all;
    for (int i = 0; i < session.ItemCount(); ++i) all += session.Tip(i) + "\n";
    return all + QString::fromUtf8(session.ProgramOutput());
}

// Nothing listens at the quote port; the program starts its gateway, whose sources are the fake:
// the tips show the fake's prices. A gateway killed is started again by the next update, which
// shows the new price; after Exit nothing listens any more.
inline void ProgramStartsItsGatewayAndEndsIt(const GatewayCase& with) {
    testing::FakeLiveSource fake;
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    const int port = UnusedPort();
    ASSERT_FALSE(Listens(port));
    ProgramOptions options = GatewayProgram(with, port);
    options.shareList = "AAPL,,,999,US,0\r\nVOD,,,999,GB,0\r\n";
    options.environment = {{"QUOTELARK_YAHOO_BASE", QString::fromStdString(fake.Base())},
                           {"QUOTELARK_COOKIE_BASE", QString::fromStdString(fake.CookieBase())},
                           {"QUOTELARK_NASDAQ_BASE", QString::fromStdString(fake.NasdaqBase())}};
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();
    ASSERT_TRUE(session.WaitFor(
        [&] {
            return !session.ProgramRunning() ||
                   (session.ItemCount() == 2 && session.Tip(1).startsWith("72.46 - (VOD)"));
        },
        90s))
        << Tips(session).toStdString();
    EXPECT_TRUE(session.Tip(0).startsWith("231.40 - (AAPL) - Updated "))
        << Tips(session).toStdString();
    EXPECT_TRUE(Listens(port));
    EXPECT_TRUE(LockFileThere(session)) << "the running program holds its lock";
    const qint64 gateway = GatewayOf(session.ProgramProcessId());
    ASSERT_NE(gateway, 0);

    // The gateway dies; the price moves; one Refresh shows it.
    fake.SetPrice("VOD.L", "80.25");
    ASSERT_EQ(kill(static_cast<pid_t>(gateway), SIGKILL), 0);
    ASSERT_TRUE(session.WaitFor([&] { return !Listens(port); }, 60s));
    PickFromMenu(session, 1, {"Down", "Return"});
    ASSERT_TRUE(session.WaitFor(
        [&] { return !session.ProgramRunning() || session.Tip(1).startsWith("80.25 - (VOD)"); },
        60s))
        << Tips(session).toStdString();
    const qint64 second = GatewayOf(session.ProgramProcessId());
    EXPECT_NE(second, 0);
    EXPECT_NE(second, gateway);

    PickFromMenu(session, 0, {"Up", "Return"});
    ASSERT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 60s));
    EXPECT_EQ(session.ProgramExitCode(), 0);
    EXPECT_FALSE(LockFileThere(session)) << "Exit left the instance lock behind";
    EXPECT_TRUE(session.WaitFor([&] { return !Listens(port); }, 60s))
        << "the gateway outlived the program";
}

// A page of the gateway: its headers (a line each, "Name: value") and its body; "" when it did
// not answer.
inline std::string GatewayPage(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    auto result = client.Get(path);
    if (!result) return "";
    std::string page = "HTTP " + std::to_string(result->status) + "\n";
    for (const auto& [name, value] : result->headers) page += name + ": " + value + "\n";
    return page + "\n" + result->body;
}

// The chart source refuses everything (401); the user's sources file has a Twelve Data key and
// puts Twelve Data after it for GB shares: the program's one update at its start shows the
// Twelve Data price in the GB share's tip, the quote page and the status page name Twelve Data
// for it, and the key is in none of what the program, its gateway and their pages wrote.
inline void TheChartSourceRefusingAGbShareShowsTheTwelveDataPrice(const GatewayCase& with) {
    using testing::FakeKeyedSources;
    FakeKeyedSources fake;
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    // The gateway's settings file, in the user's configuration folder, readable by the user
    // alone.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    ASSERT_TRUE(QDir().mkpath(config.filePath("quotelark")));
    QFile sources(config.filePath("quotelark/sources.ini"));
    ASSERT_TRUE(sources.open(QIODevice::WriteOnly));
    sources.write(QByteArray("[Keys]\ntwelvedata=") + FakeKeyedSources::kTwelveDataKey +
                  "\n[Order]\nGB=yahoo,twelvedata\n");
    sources.close();
    ASSERT_TRUE(sources.setPermissions(QFile::ReadOwner | QFile::WriteOwner));

    const int port = UnusedPort();
    ProgramOptions options = GatewayProgram(with, port);
    // Refreshed only by the update at the start within this test.
    options.shareList = "VOD,,,999,GB,0\r\n";
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(UnusedPort());
    options.environment = {
        {"XDG_CONFIG_HOME", config.path()},
        {"QUOTELARK_YAHOO_BASE", QString::fromStdString(fake.RefusingChartBase())},
        {"QUOTELARK_COOKIE_BASE", QString::fromStdString(fake.RefusingCookieBase())},
        {"QUOTELARK_TWELVEDATA_BASE", QString::fromStdString(fake.TwelveDataBase())},
        {"QUOTELARK_FINNHUB_BASE", nowhere},
        {"QUOTELARK_ALPHAVANTAGE_BASE", nowhere}};
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();
    const auto updated = [&] {
        return session.ItemCount() == 1 && session.Tip(0).contains(" - (VOD) - Updated ");
    };
    const auto failed = [&] {
        return session.ItemCount() == 1 && session.Tip(0).startsWith("Last Update:  ");
    };
    ASSERT_TRUE(
        session.WaitFor([&] { return !session.ProgramRunning() || updated() || failed(); }, 90s))
        << Tips(session).toStdString();
    EXPECT_TRUE(session.Tip(0).startsWith("222.22 - (VOD) - Updated "))
        << Tips(session).toStdString();
    EXPECT_GE(fake.Count("refusing:chart"), 1);  // asked first, and refused
    EXPECT_EQ(fake.Count("twelvedata:quote"), 1);

    // The quote page (a kept price now) and the status page name the source.
    const std::string quote = GatewayPage(port, "/investor/quotes/quotes.asp?Symbol=GB%3AVOD");
    EXPECT_NE(quote.find("X-Quotelark-Source: Twelve Data\n"), std::string::npos) << quote;
    EXPECT_NE(quote.find("X-Quotelark-Asked: "), std::string::npos) << quote;
    const std::string status = GatewayPage(port, "/");
    EXPECT_NE(status.find("<tr id=\"served-GB:VOD\"><td>GB:VOD</td><td>Twelve Data</td>"),
              std::string::npos)
        << status;
    EXPECT_NE(status.find("<tr id=\"choice-twelvedata\"><td>twelvedata</td><td>set</td>"),
              std::string::npos)
        << status;
    const std::string json = GatewayPage(port, "/status.json");
    EXPECT_NE(json.find("\"sourceName\": \"Twelve Data\""), std::string::npos) << json;

    PickFromMenu(session, 0, {"Up", "Return"});
    ASSERT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 60s));
    EXPECT_EQ(session.ProgramExitCode(), 0);
    // Everything written: the program's log with its gateway's, the tip, the pages.
    const std::string log = session.ProgramOutput().toStdString();
    EXPECT_NE(log.find("status 401"), std::string::npos)
        << "the gateway logged the chart source's refusal:\n"
        << log;
    const std::string everything = log + "\n" + Tips(session).toStdString() + quote + status + json;
    EXPECT_EQ(everything.find(FakeKeyedSources::kTwelveDataKey), std::string::npos) << everything;
}

// What the program and its gateway log when they give up waiting: for a connection, for an
// answer, for a free upstream call, for the whole transfer.
inline bool SomethingWaited(const QByteArray& log) {
    for (const char* wait : {"no connection within", "no answer within",
                             "no upstream call free within", "no complete answer within"}) {
        if (log.contains(wait)) return true;
    }
    return false;
}

// The gateway's sources on a closed loopback port (no network): the error tips come at once,
// not after the gateway's 25 s budget. That nothing waited is read from the logs, not from the
// clock, which a loaded machine or the sanitizers slow down; the time is recorded only. A
// program ended by the signal (SIGTERM: the system's end; SIGKILL: as a crash ends it) takes
// its gateway with it, and after SIGTERM no instance lock is left behind.
inline void WithoutSourcesErrorsShowSoonAndASignalEndsBoth(const GatewayCase& with, int signal) {
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    const int port = UnusedPort();
    ProgramOptions options = GatewayProgram(with, port);  // the sources: a closed port
    options.shareList = "VOD,,,999,GB,0\r\nAAPL,,,999,US,0\r\n";
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();
    const QString failed = "Last Update:  Cannot find share value";
    ASSERT_TRUE(session.WaitFor(
        [&] {
            return !session.ProgramRunning() ||
                   (session.ItemCount() == 2 && session.Tip(0).startsWith(failed) &&
                    session.Tip(1).startsWith(failed));
        },
        60s))
        << Tips(session).toStdString();
    ::testing::Test::RecordProperty("error_tips_ms", static_cast<int>(sinceStart.elapsed()));
    const QByteArray log = session.ProgramOutput();
    EXPECT_FALSE(SomethingWaited(log)) << log.toStdString();

    ASSERT_TRUE(Listens(port));
    EXPECT_TRUE(LockFileThere(session)) << "the running program holds its lock";
    ASSERT_EQ(kill(static_cast<pid_t>(session.ProgramProcessId()), signal), 0);
    EXPECT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 60s));
    // The system's end lets the lock go; a crash cannot, and the next start copes with that.
    EXPECT_EQ(LockFileThere(session), signal == SIGKILL);
    EXPECT_TRUE(session.WaitFor([&] { return !Listens(port); }, 60s))
        << "the gateway outlived the program";
}

}  // namespace quotelark::e2e
