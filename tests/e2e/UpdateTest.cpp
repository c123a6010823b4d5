// SPDX-License-Identifier: GPL-3.0-or-later
// The share update end to end: the real program under the private desktop, against the local
// quote server with frozen prices.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <limits>
#include <string>

#include "DesktopSession.h"
#include "IconMatch.h"
#include "PriceModel.h"

namespace quotelark::e2e {
namespace {

// "price - (code) - Updated hh:mm" with a time at most two minutes before now.
bool IsUpdatedTip(const QString& tip, const QString& price, const QString& code) {
    static const QRegularExpression pattern(R"(^(.*) - \((.*)\) - Updated (\d\d):(\d\d)$)");
    const QRegularExpressionMatch match = pattern.match(tip);
    // Price and code are compared as plain text after the match, so the dot in a price can't act
    // as a wildcard.
    if (!match.hasMatch() || match.captured(1) != price || match.captured(2) != code) {
        return false;
    }
    // The tip has no seconds, so a tip of 10:00 gives 179 at 10:02:59, which passes, and 180 at
    // 10:03:00, which doesn't. Past midnight the difference turns negative: 23:59 read at 00:01:00
    // gives -86280, below the limit of -86220. An impossible time such as 25:70 makes secsTo
    // return 0, so only isValid refuses it.
    const QTime shown(match.captured(3).toInt(), match.captured(4).toInt());
    const int behind = shown.secsTo(QTime::currentTime());
    return shown.isValid() && ((behind >= 0 && behind < 180) || behind < -86400 + 180);
}

// Brings up the desktop and then the quote server, but leaves starting the program to the test,
// which must fill in its share list first. A failed ASSERT in SetUp keeps the test body from
// running.
class UpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
        ASSERT_TRUE(session.QuoteServerAvailable());
        ASSERT_TRUE(session.StartQuoteServer({"--freeze"})) << session.Error().toStdString();
    }

    // Computed in this process, not asked of the server, so the model's arguments must keep giving
    // the prices the server sends. The symbol is market, colon, code, as in "GB:LARK".
    static QString PriceOf(const std::string& symbol) {
        const quoteserver::PriceModel model(true, 30);
        return QString::fromStdString(quoteserver::FormatPrice(model.PriceAt(symbol, 0)));
    }

    // The added 1000 takes the price into the range where a thousands separator appears.
    static QString GroupedPriceOf(const std::string& symbol) {
        const quoteserver::PriceModel model(true, 30);
        return QString::fromStdString(
            quoteserver::FormatPriceGrouped(model.PriceAt(symbol, 0) + 1000.0));
    }

    DesktopSession session;
};

TEST_F(UpdateTest, AfterTheLoadEveryIconShowsItsOutcome) {
    ProgramOptions options;
    // The order matters: a share's position here is its icon number, its row in the expected table
    // and the number in its chart file's name.
    options.shareList =
        "LARK,,,5,GB,0\r\n"       // first update: unchanged
        "WREN,2000,,5,US,0\r\n"   // buy alert
        "KITE,,1,5,GB,0\r\n"      // sell alert
        "ROBN,,,5,DE,0.01\r\n"    // up
        "STAR,,,5,DE,999999\r\n"  // down
        "NOPAGE,,,5,GB,0\r\n"     // not a quote page
        "NOPRICE,,,5,GB,0\r\n"    // a quote page without a price
        "COMMA,,,5,GB,0\r\n"      // a price with a thousands separator
        "NOCHART,,,5,GB,0\r\n";   // a chart request that fails
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();

    struct Expected {
        QString tip;
        QString picture;
    };
    const Expected expected[] = {
        {PriceOf("GB:LARK") + " - (LARK)", "key06.ico"},
        {PriceOf("US:WREN") + " - (WREN)", "buy.ico"},
        {PriceOf("GB:KITE") + " - (KITE)", "sell.ico"},
        {PriceOf("DE:ROBN") + " - (ROBN)", "arw05up.ico"},
        {PriceOf("DE:STAR") + " - (STAR)", "arw05dn.ico"},
        {"Last Update:  Error ... Not Found", "error.ico"},
        {"Last Update:  Cannot find share value", "error.ico"},
        {GroupedPriceOf("GB:COMMA") + " - (COMMA)", "key06.ico"},
        {PriceOf("GB:NOCHART") + " - (NOCHART)", "key06.ico"},
    };
    const int count = int(std::size(expected));
    // The wait also ends when the program dies, so a crash is reported by the check below instead
    // of after 90 s. The count is tested first, so the last tip is read only once that icon
    // exists.
    ASSERT_TRUE(session.WaitFor(
        [&] {
            return !session.ProgramRunning() ||
                   (session.ItemCount() == count &&
                    session.Tip(count - 1).startsWith(expected[count - 1].tip));
        },
        90s))
        << [&] {
               std::string tips;
               for (int i = 0; i < session.ItemCount(); ++i)
                   tips += session.Tip(i).toStdString() + "\n";
               return tips + session.ProgramOutput().toStdString();
           }();
    ASSERT_TRUE(session.ProgramRunning()) << session.ProgramOutput().toStdString();

    const QString folder = session.ProgramFolder();
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(expected[i].tip.toStdString());
        const QString tip = session.Tip(i);
        if (expected[i].tip.startsWith("Last Update:")) {
            EXPECT_EQ(tip, expected[i].tip);
        } else {
            // "152.40 - (LARK)" splits into "152.40" and "LARK".
            const QString price = expected[i].tip.section(" - ", 0, 0);
            const QString code = expected[i].tip.section('(', 1).section(')', 0, 0);
            EXPECT_TRUE(IsUpdatedTip(tip, price, code)) << tip.toStdString();
        }
        EXPECT_EQ(ClosestIcon(folder, session.Picture(i)).toStdString(),
                  expected[i].picture.toStdString());
    }

    // The chart of the first share holds exactly what the server sends for its year chart.
    httplib::Client client("127.0.0.1", session.QuoteServerPort());
    auto chart = client.Get("/scripts/chrtsrv.dll?Symbol=GB%3ALARK&C1=1&D4=1&E1=1");
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->status, 200);
    QFile file(folder + "../runtime/quotelark/chrtgif0.gif");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray stored = file.readAll();
    // The size is passed because picture data can hold zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(std::string(stored.constData(), stored.size()), chart->body);

    // A failed chart request leaves an empty chart file.
    const QFileInfo failed(folder + "../runtime/quotelark/chrtgif8.gif");
    // QFileInfo gives size 0 for a missing file too, so the size alone wouldn't prove that the
    // file was made.
    EXPECT_TRUE(failed.isFile());
    EXPECT_EQ(failed.size(), 0);
}

}  // namespace
}  // namespace quotelark::e2e
