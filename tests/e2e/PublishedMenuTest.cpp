// SPDX-License-Identifier: GPL-3.0-or-later
// The icons as a panel that draws items itself reads them over the bus: each icon's published
// menu (com.canonical.dbusmenu) and its label (XAyatanaLabel), with the real program under the
// private desktop, whose watcher has a host, so the program publishes its own items.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <utility>
#include <vector>

#include "DesktopSession.h"

namespace quotelark::e2e {
namespace {

// The menu's entries by id, in order: 1 Refresh, 3 Graph, 4 Settings, 6 About, 8 Exit.
constexpr int kRefresh = 1;
constexpr int kGraph = 3;
constexpr int kSettings = 4;
constexpr int kExit = 8;

// A quote and chart server on 127.0.0.1 that holds each request unanswered while told to, so
// that an update (and Busy with it) lasts as long as a test needs. Answered requests get a 404,
// so every update ends fast with an error tip.
class HeldServer {
  public:
    HeldServer() { listening_ = server_.listen(QHostAddress::LocalHost, 0); }
    bool Listening() const { return listening_; }
    QByteArray Settings() const {
        const QString address = QStringLiteral("127.0.0.1:%1").arg(server_.serverPort());
        return QStringLiteral(
                   "[Addresses]\nQuoteServerAddress=http://%1\n"
                   "ChartServerAddress=http://%1\nUpdateSiteAddress=%1\n")
            .arg(address)
            .toUtf8();
    }

    void Hold(bool hold) {
        hold_ = hold;
        if (!hold_) {
            for (QTcpSocket* socket : held_) Answer(socket);
            held_.clear();
        }
    }
    // The request lines seen so far ("GET /path HTTP/1.1").
    const QStringList& Requests() const { return requests_; }
    int HeldCount() const { return int(held_.size()); }

    void Start() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { Read(socket); });
            }
        });
    }

  private:
    void Read(QTcpSocket* socket) {
        if (!socket->canReadLine() || socket->property("seen").toBool()) return;
        socket->setProperty("seen", true);
        requests_ << QString::fromLatin1(socket->readLine()).trimmed();
        if (hold_) {
            held_.push_back(socket);
        } else {
            Answer(socket);
        }
    }
    static void Answer(QTcpSocket* socket) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->flush();
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    bool listening_ = false;
    bool hold_ = false;
    QStringList requests_;
    std::vector<QTcpSocket*> held_;
};

QStringList Shape(const std::vector<MenuEntry>& menu) {
    QStringList shape;
    for (const MenuEntry& entry : menu) shape << (entry.type == "separator" ? "-" : entry.label);
    return shape;
}

// Whether every entry that is not a separator is shown enabled (true) or disabled (false).
bool AllEntries(const std::vector<MenuEntry>& menu, bool enabled) {
    if (menu.empty()) return false;
    for (const MenuEntry& entry : menu) {
        if (entry.type != "separator" && entry.enabled != enabled) return false;
    }
    return true;
}

class PublishedMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
        ASSERT_TRUE(server.Listening());
        server.Start();
    }

    void StartThree(bool holdTheLoad) {
        server.Hold(holdTheLoad);
        ProgramOptions options;
        options.shareList = "AAA,0,0,0,AU,1\r\nBBB,0,0,0,AU,2\r\nCCC,0,0,0,AU,3\r\n";
        options.settings = server.Settings();
        ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();
    }

    // Loaded: three icons, each with an error tip from its finished update.
    void WaitLoaded() {
        ASSERT_TRUE(session.WaitFor([&] {
            if (session.ItemCount() != 3) return false;
            for (int i = 0; i < 3; ++i) {
                if (!session.Tip(i).startsWith("Last Update")) return false;
            }
            return true;
        })) << session.ProgramOutput().toStdString();
    }

    // Requests that name a share code.
    int RequestsFor(const QString& code) const {
        return int(server.Requests().filter(code).size());
    }

    DesktopSession session;
    HeldServer server;
};

TEST_F(PublishedMenu, EachIconPublishesTheProgramsMenu) {
    StartThree(false);
    WaitLoaded();
    const QStringList expected = {"Refresh", "-", "Graph", "Settings", "-", "About", "-", "Exit"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(session.MenuPath(i).isEmpty()) << i;
        EXPECT_NE(session.MenuPath(i), "/NO_DBUSMENU") << i;
        const std::vector<MenuEntry> menu = session.Menu(i);
        EXPECT_EQ(Shape(menu), expected) << i;
        EXPECT_TRUE(AllEntries(menu, true)) << i;
        for (const MenuEntry& entry : menu) EXPECT_TRUE(entry.visible) << i;
        EXPECT_TRUE(session.MenuAboutToShow(i)) << i;
    }
    EXPECT_TRUE(session.ProgramRunning());
}

// The item and its menu speak the protocols whole, with the types panels expect.
TEST_F(PublishedMenu, TheItemAndItsMenuDeclareTheProtocolsMembers) {
    StartThree(false);
    WaitLoaded();
    const QString item = session.Introspect(0, "/StatusNotifierItem");
    const QString menu = session.Introspect(0, session.MenuPath(0));
    const QString wanted[] = {
        R"x(<property name="IconPixmap" type="a(iiay)" access="read")x",
        R"x(<property name="ToolTip" type="(sa(iiay)ss)" access="read")x",
        R"x(<property name="Menu" type="o" access="read")x",
        R"x(<property name="ItemIsMenu" type="b" access="read")x",
        R"x(<property name="XAyatanaLabel" type="s" access="read")x",
        R"x(<property name="XAyatanaLabelGuide" type="s" access="read")x",
        R"x(<method name="ContextMenu">)x",
        R"x(<method name="Activate">)x",
        R"x(<method name="SecondaryActivate">)x",
        R"x(<method name="Scroll">)x",
        R"x(<signal name="NewIcon">)x",
        R"x(<signal name="NewToolTip">)x",
        R"x(<signal name="XAyatanaNewLabel">)x",
    };
    for (const QString& part : wanted) EXPECT_TRUE(item.contains(part)) << part.toStdString();
    const QString menuWanted[] = {
        R"x(<property name="Version" type="u" access="read")x",
        R"x(<method name="GetLayout">)x",
        R"x(<arg name="layout" type="(ia{sv}av)" direction="out")x",
        R"x(<method name="GetGroupProperties">)x",
        R"x(<arg type="a(ia{sv})" direction="out")x",
        R"x(<method name="GetProperty">)x",
        R"x(<method name="Event">)x",
        R"x(<method name="EventGroup">)x",
        R"x(<arg name="events" type="a(isvu)" direction="in")x",
        R"x(<method name="AboutToShow">)x",
        R"x(<method name="AboutToShowGroup">)x",
        R"x(<signal name="ItemsPropertiesUpdated">)x",
        R"x(<arg name="updatedProps" type="a(ia{sv})" direction="out")x",
        R"x(<arg name="removedProps" type="a(ias)" direction="out")x",
        R"x(<signal name="LayoutUpdated">)x",
    };
    for (const QString& part : menuWanted) EXPECT_TRUE(menu.contains(part)) << part.toStdString();
    if (HasFailure()) ADD_FAILURE() << item.toStdString() << menu.toStdString();
}

// While the load waits for a share's quote, every entry is disabled and a choice that comes all
// the same runs nothing, Exit included; once the load has ended, the entries are enabled.
TEST_F(PublishedMenu, TheMenuIsDisabledWhileTheLoadRuns) {
    StartThree(true);
    ASSERT_TRUE(session.WaitFor([&] {
        return server.HeldCount() == 1 && session.ItemCount() == 1;
    })) << session.ProgramOutput().toStdString();
    EXPECT_TRUE(AllEntries(session.Menu(0), false));
    EXPECT_TRUE(session.MenuClicked(0, kExit));
    session.Pump(1s);
    EXPECT_TRUE(session.ProgramRunning());

    server.Hold(false);
    WaitLoaded();
    EXPECT_TRUE(session.WaitFor([&] { return AllEntries(session.Menu(0), true); }, 10s));
}

// Refresh chosen in icon 1's menu updates share 1 (BBB) and no other; while its quote is
// awaited, every icon's menu is disabled; afterwards enabled again.
TEST_F(PublishedMenu, EachIconsMenuActsOnItsOwnShareAndIsDisabledWhileARefreshRuns) {
    StartThree(false);
    WaitLoaded();
    const int bbbBefore = RequestsFor("BBB");
    const std::pair<int, int> othersBefore = {RequestsFor("AAA"), RequestsFor("CCC")};
    server.Hold(true);
    ASSERT_TRUE(session.MenuClicked(1, kRefresh));
    ASSERT_TRUE(session.WaitFor([&] { return server.HeldCount() == 1; }, 10s));
    EXPECT_EQ(RequestsFor("BBB"), bbbBefore + 1);
    EXPECT_EQ(RequestsFor("AAA"), othersBefore.first);
    EXPECT_EQ(RequestsFor("CCC"), othersBefore.second);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(AllEntries(session.Menu(i), false)) << i;

    server.Hold(false);
    EXPECT_TRUE(session.WaitFor([&] { return AllEntries(session.Menu(2), true); }, 10s));

    // Graph from icon 2's menu: the chart window shows (of share 2, as the controller's own
    // tests check; the update wrote no chart file here).
    const qsizetype windows = session.VisibleWindows().size();
    ASSERT_TRUE(session.MenuAboutToShow(2));
    ASSERT_TRUE(session.MenuClicked(2, kGraph));
    EXPECT_TRUE(session.WaitFor([&] { return session.VisibleWindows().size() > windows; }, 10s));
    EXPECT_TRUE(session.ProgramRunning());
}

// With the settings editor open, every menu is disabled (and the panels are told so) and Exit
// chosen runs nothing.
TEST_F(PublishedMenu, TheMenuIsDisabledWhileTheEditorIsOpen) {
    StartThree(false);
    WaitLoaded();
    // A panel that keeps the menus it has read is told that their entries became disabled:
    // one signal from each icon's menu.
    session.MenuEnabledSignals();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(AllEntries(session.Menu(i), true)) << i;
    const qsizetype windows = session.VisibleWindows().size();
    ASSERT_TRUE(session.MenuClicked(0, kSettings));
    ASSERT_TRUE(session.WaitFor([&] { return session.VisibleWindows().size() > windows; }, 10s));
    EXPECT_TRUE(session.WaitFor(
        [&] {
            return session.MenuEnabledSignals() == std::vector<int>{0, 0, 0};
        },
        10s))
        << session.ProgramOutput().toStdString();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(AllEntries(session.Menu(i), false)) << i;
    EXPECT_TRUE(session.MenuClicked(2, kExit));
    session.Pump(1s);
    EXPECT_TRUE(session.ProgramRunning());
    EXPECT_EQ(session.ItemCount(), 3);
}

// A panel that starts again (a new watcher) learns of every icon again, in share order.
TEST_F(PublishedMenu, TheIconsRegisterAgainWithANewWatcher) {
    StartThree(false);
    WaitLoaded();
    ASSERT_TRUE(session.RestartWatcher()) << session.Error().toStdString();
    ASSERT_TRUE(session.WaitFor([&] { return session.ItemCount() == 3; }, 10s));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(session.ItemId(i), QStringLiteral("quotelark-share-%1").arg(i));
        EXPECT_EQ(Shape(session.Menu(i)).size(), 8) << i;
    }
}

// A watcher that drops an icon still on the bus and announces it (as GNOME's AppIndicator
// extension does on some starts) gets it back within seconds, in its place among the others.
TEST_F(PublishedMenu, AnIconTheWatcherDropsComesBackInItsPlace) {
    StartThree(false);
    WaitLoaded();
    for (int dropped : {1, 0}) {
        ASSERT_TRUE(session.DropItem(dropped));
        ASSERT_EQ(session.ItemCount(), 2);
        ASSERT_TRUE(session.WaitFor(
            [&] {
                if (session.ItemCount() != 3) return false;
                for (int i = 0; i < 3; ++i) {
                    if (session.ItemId(i) != QStringLiteral("quotelark-share-%1").arg(i)) {
                        return false;
                    }
                }
                return true;
            },
            15s))
            << "dropped " << dropped << "\n"
            << session.ProgramOutput().toStdString();
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Shape(session.Menu(i)).size(), 8) << i;
}

TEST_F(PublishedMenu, ExitChosenInTheMenuEndsTheProgram) {
    StartThree(false);
    WaitLoaded();
    // Exit ends the program at once: its answer to the panel's call may not leave before it has
    // ended, and the bus then answers that it went without one.
    QString error;
    const bool answered = session.MenuClicked(1, kExit, error);
    ASSERT_TRUE(answered || error == "org.freedesktop.DBus.Error.NoReply") << error.toStdString();
    ASSERT_TRUE(session.WaitFor([&] { return !session.ProgramRunning(); }, 10s));
    EXPECT_EQ(session.ProgramExitCode(), 0);
    EXPECT_TRUE(session.WaitFor([&] { return session.ItemCount() == 0; }, 10s));
}

// The label beside each icon: the code and the price of its tip after an update, none while
// the tip shows an error, whose share the tooltip's second line names.
TEST(PublishedLabel, CodeAndPriceAfterAnUpdateAndNoneInAnErrorState) {
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    ASSERT_TRUE(session.StartQuoteServer({"--freeze"})) << session.Error().toStdString();
    ProgramOptions options;
    options.shareList = "LARK,,,5,GB,0\r\nNOPAGE,,,5,GB,0\r\n";
    session.LabelSignals();  // listening from the start, as a panel does
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();

    static const QRegularExpression updated(R"(^(.+) - \(LARK\) - Updated \d\d:\d\d$)");
    QString price;
    ASSERT_TRUE(session.WaitFor(
        [&] {
            if (session.ItemCount() != 2) return false;
            const QRegularExpressionMatch match = updated.match(session.Tip(0));
            price = match.captured(1);
            return match.hasMatch() && session.Tip(1).startsWith("Last Update");
        },
        60s))
        << session.ProgramOutput().toStdString();
    // The day's move in per cent after the price (the server's page has its "Change" row), and
    // in the tooltip's second line with the change itself, then the source the gateway named
    // and how long ago it was asked.
    static const QRegularExpression percent(R"( ([+-]\d+\.\d\d)%$)");
    QString label;
    EXPECT_TRUE(session.WaitFor(
        [&] {
            label = session.Label(0);
            return label.startsWith("LARK " + price + " ") && percent.match(label).hasMatch();
        },
        10s))
        << label.toStdString();
    const QString shownPercent = percent.match(label).captured(1);
    static const QRegularExpression subtitle(
        R"(^Today: ([+-]\d+\.\d\d) \(([+-]\d+\.\d\d)%\) · Simulated, (just now|\d+ min ago)$)");
    const QRegularExpressionMatch line = subtitle.match(session.Subtitle(0));
    EXPECT_TRUE(line.hasMatch()) << session.Subtitle(0).toStdString();
    EXPECT_EQ(line.captured(2), shownPercent);
    // The per cent is the change against the price before it; the tip stays the plain one.
    const double change = line.captured(1).toDouble();
    const double expected = change / (price.remove(',').toDouble() - change) * 100.0;
    EXPECT_NEAR(shownPercent.toDouble(), expected, 0.006);
    EXPECT_TRUE(updated.match(session.Tip(0)).hasMatch()) << session.Tip(0).toStdString();
    EXPECT_EQ(session.Label(1), "");
    // The error tip does not say which share it is about: the second line does.
    EXPECT_EQ(session.Subtitle(1), "NOPAGE: " + session.Tip(1));
    // The panel was told: the only label sent is the price's.
    EXPECT_EQ(session.LabelSignals(), QStringList{label});
}

}  // namespace
}  // namespace quotelark::e2e
