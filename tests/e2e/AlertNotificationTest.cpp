// SPDX-License-Identifier: GPL-3.0-or-later
// Alert notifications end to end: the real program under the private desktop, whose
// notification service records what it is sent, against the local quote server. The price
// moves between the updates by starting the server anew on the same port, frozen (the prices
// of step 0) or with a step so long that the price stays at step 1 for the whole test.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <cmath>
#include <string>

#include "DesktopSession.h"
#include "PriceModel.h"

namespace quotelark::e2e {
namespace {

constexpr double kLongStepSeconds = 1e9;

struct Server {
    QStringList arguments;
    double price;
};

class AlertNotificationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
        ASSERT_TRUE(session.QuoteServerAvailable());
        ASSERT_TRUE(session.StartNotificationService()) << session.Error().toStdString();
        // A share whose two prices lie apart, and a buy trigger between them: the lower price
        // is in the buy alert, the higher one out of it.
        const quoteserver::PriceModel frozen(true, 30);
        const quoteserver::PriceModel stepped(false, kLongStepSeconds);
        for (const char* candidate : {"LARK", "WREN", "KITE", "ROBN", "STAR", "HAWK", "TERN"}) {
            const std::string symbol = std::string("GB:") + candidate;
            const double first = frozen.PriceAt(symbol, 0);
            const double second = stepped.PriceAt(symbol, stepped.CurrentStep());
            if (std::abs(first - second) < 0.05) continue;
            code = candidate;
            const Server a{{"--freeze"}, first};
            const Server b{{"--step-seconds", QString::number(kLongStepSeconds, 'f', 0)}, second};
            in = first < second ? a : b;
            out = first < second ? b : a;
            trigger = QString::number((first + second) / 2, 'f', 3);
            break;
        }
        ASSERT_FALSE(code.isEmpty()) << "no share with two prices apart";
    }

    QByteArray ShareList() const { return (code + "," + trigger + ",,999,GB,0\r\n").toUtf8(); }

    // Starts the quote server anew, on the port of the first one.
    void Serve(const Server& server) {
        QStringList arguments = server.arguments;
        if (port != 0) {
            session.StopQuoteServer();
            arguments << "--port" << QString::number(port);
        }
        ASSERT_TRUE(session.StartQuoteServer(arguments)) << session.Error().toStdString();
        port = session.QuoteServerPort();
    }

    QString UpdatedTipStart(const Server& server) const {
        return QString::fromStdString(quoteserver::FormatPrice(server.price)) + " - (" + code +
               ") - Updated ";
    }

    // When the share's chart was last written: every complete update writes it anew.
    QDateTime ChartWritten() const {
        return QFileInfo(session.ProgramFolder() + "../runtime/quotelark/chrtgif0.gif")
            .lastModified();
    }

    bool WaitForUpdate(const Server& server, const QDateTime& chartBefore) {
        return session.WaitFor(
                   [&] {
                       return !session.ProgramRunning() ||
                              (ChartWritten() != chartBefore &&
                               session.Tip(0).startsWith(UpdatedTipStart(server)));
                   },
                   60s) &&
               session.ProgramRunning();
    }

    // The menu's Refresh on the share's icon, and the update it runs.
    void Refresh(const Server& server) {
        const QDateTime before = ChartWritten();
        ASSERT_TRUE(session.OpenMenu(0, 20, 20));
        ASSERT_TRUE(session.PressKeys({"Down", "Return"}));
        ASSERT_TRUE(WaitForUpdate(server, before))
            << session.Tip(0).toStdString() << session.ProgramOutput().toStdString();
    }

    // The notifications that arrived, once the ones on their way have had time to.
    std::size_t Settled(std::size_t expected) {
        session.WaitFor([&] { return session.Notifications().size() >= expected; }, 60s);
        session.Pump(1500ms);
        return session.Notifications().size();
    }

    DesktopSession session;
    QString code;
    QString trigger;
    Server in;
    Server out;
    int port = 0;
};

TEST_F(AlertNotificationTest, OneNotificationPerCrossingIntoTheAlert) {
    Serve(in);
    ProgramOptions options;
    options.shareList = ShareList();
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();
    ASSERT_TRUE(WaitForUpdate(in, QDateTime()))
        << session.Tip(0).toStdString() << session.ProgramOutput().toStdString();

    // The first alert: one notification, and the icon's tip is the tip of any update.
    ASSERT_EQ(Settled(1), 1u);
    const Notification first = session.Notifications()[0];
    EXPECT_EQ(first.summary.toStdString(), "Buy alert: " + code.toStdString());
    const QString price = QString::fromStdString(quoteserver::FormatPrice(in.price));
    EXPECT_TRUE(first.body.startsWith("Price " + price + ", buy trigger " + trigger + ", updated "))
        << first.body.toStdString();
    EXPECT_EQ(first.appName, "Quotelark");
    EXPECT_EQ(first.appIcon, "org.quotelark.Quotelark");
    // The icon stays as it is: its tip, and no call for attention with another picture.
    EXPECT_TRUE(session.Tip(0).startsWith(UpdatedTipStart(in))) << session.Tip(0).toStdString();
    EXPECT_EQ(session.Status(0), "Active");

    // The same alert again: none.
    Refresh(in);
    EXPECT_EQ(Settled(1), 1u);

    // Out of the alert, then back into it: one more.
    Serve(out);
    Refresh(out);
    EXPECT_EQ(Settled(1), 1u);
    Serve(in);
    Refresh(in);
    EXPECT_EQ(Settled(2), 2u);
    EXPECT_EQ(session.Notifications().back().summary, first.summary);
}

TEST_F(AlertNotificationTest, NotifyZeroSendsNone) {
    Serve(in);
    ProgramOptions options;
    options.shareList = ShareList();
    const QString server = session.QuoteServerAddress();
    options.settings = QStringLiteral(
                           "[Addresses]\nQuoteServerAddress=%1\nChartServerAddress=%1\n"
                           "UpdateSiteAddress=127.0.0.1:%2\n\n[Alerts]\nNotify=0\n")
                           .arg(server)
                           .arg(port)
                           .toUtf8();
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();
    ASSERT_TRUE(WaitForUpdate(in, QDateTime()))
        << session.Tip(0).toStdString() << session.ProgramOutput().toStdString();
    Refresh(in);
    EXPECT_EQ(Settled(0), 0u);
}

}  // namespace
}  // namespace quotelark::e2e
