// SPDX-License-Identifier: GPL-3.0-or-later
// The small system classes: locale, settings file, shell, ticker, clock, process.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "platform/qt/QtClock.h"
#include "platform/qt/QtLocale.h"
#include "platform/qt/QtProcess.h"
#include "platform/qt/QtSettingsSource.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/QtTicker.h"

namespace quotelark {
namespace {

// Checks the small Qt-backed system classes one at a time against real means: locale rules, an ini
// file in a temporary folder, a running event loop and a child process. Much of it is tables of
// input and expected result, so a new rule is often just one more row. The ticker tests wait
// through RunEventsUntil, because a timer fires only while an event loop runs. The shell test
// hands in a lambda that records the address instead of opening it.
struct NumberCase {
    const char* locale;
    const char* text;
    bool isNumber;
    double value;
};

class QtLocaleNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(QtLocaleNumberTest, IsStrictApartFromOuterBlanks) {
    QtLocale locale{QLocale(GetParam().locale)};
    // A refused text must leave the caller's variable as it was. No row expects -99, so finding it
    // again proves that nothing was written.
    double value = -99;
    EXPECT_EQ(locale.ParseNumber(GetParam().text, value), GetParam().isNumber);
    EXPECT_DOUBLE_EQ(value, GetParam().isNumber ? GetParam().value : -99);
}

// Rows that are no number carry 0 only as filler; the check expects -99 for them. The same text
// can differ by locale: "12.5" is a number in en_US but not in de_DE, where the dot groups digits
// by three, as in "1.234,5" for 1234.5.
INSTANTIATE_TEST_SUITE_P(
    Numbers, QtLocaleNumberTest,
    ::testing::Values(
        NumberCase{"en_US", "12.5", true, 12.5}, NumberCase{"en_US", "  -12.5\t", true, -12.5},
        NumberCase{"en_US", "+3", true, 3}, NumberCase{"en_US", "1,234.5", true, 1234.5},
        NumberCase{"en_US", "1e3", true, 1000}, NumberCase{"en_US", ".5", true, 0.5},
        NumberCase{"en_US", "", false, 0}, NumberCase{"en_US", "   ", false, 0},
        NumberCase{"en_US", "12.5p", false, 0}, NumberCase{"en_US", "12 5", false, 0},
        NumberCase{"en_US", "12,5", false, 0},  // groups of three only
        NumberCase{"en_US", "$12", false, 0}, NumberCase{"en_US", "inf", false, 0},
        NumberCase{"en_US", "nan", false, 0}, NumberCase{"en_US", "\r\n12.5\n", true, 12.5},
        NumberCase{"de_DE", "12,5", true, 12.5}, NumberCase{"de_DE", "1.234,5", true, 1234.5},
        NumberCase{"de_DE", "12.5", false, 0}, NumberCase{"C", "0.25", true, 0.25}));

TEST(QtLocaleTest, TimeSeparatorSitsBetweenHourAndMinute) {
    // The separator is what stands between the hour field and the minute field, without its
    // quotes: "H'h'mm" gives "h". A format with no hour before the minutes, or an empty one, falls
    // back to a colon.
    const std::pair<const char*, const char*> cases[] = {{"HH:mm", ":"}, {"h:mm AP", ":"},
                                                         {"HH.mm", "."}, {"H'h'mm", "h"},
                                                         {"mm ss", ":"}, {"", ":"}};
    for (const auto& [format, separator] : cases) {
        EXPECT_EQ(TimeSeparatorOf(format), separator) << format;
    }
    EXPECT_EQ(QtLocale(QLocale("en_US")).TimeSeparator(), ":");
}

class QtSettingsSourceTest : public ::testing::Test {
  protected:
    // Returns the path of the written file. The QFile is local, so it is closed, and its content
    // flushed, before the caller opens the path. WriteOnly truncates, so a second call in one test
    // would replace the content.
    std::string Write(const QByteArray& content) {
        QFile file(folder_.filePath("quotelark.ini"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName().toStdString();
    }
    QTemporaryDir folder_;
};

TEST_F(QtSettingsSourceTest, ReadsKeysOfSections) {
    // The second address holds "=" and "," inside the value and must come back whole; QSettings by
    // itself splits an unquoted ini value at commas into a list. The same key stands in two
    // sections, so a lookup that ignored the section would fail.
    QtSettingsSource settings(
        Write("[Addresses]\r\n"
              "QuoteServerAddress=http://127.0.0.1:8642\r\n"
              "ChartServerAddress=http://a.example/x?a=1,b=2\r\n"
              "[Other]\r\nQuoteServerAddress=elsewhere\r\n"));
    EXPECT_EQ(settings.Read("Addresses", "QuoteServerAddress"), "http://127.0.0.1:8642");
    EXPECT_EQ(settings.Read("Addresses", "ChartServerAddress"), "http://a.example/x?a=1,b=2");
    EXPECT_EQ(settings.Read("Other", "QuoteServerAddress"), "elsewhere");
    // An absent key and an absent section both give nullopt, not an empty string, so a caller can
    // tell "not set" from "set to nothing".
    EXPECT_EQ(settings.Read("Addresses", "UpdateSiteAddress"), std::nullopt);
    EXPECT_EQ(settings.Read("Missing", "QuoteServerAddress"), std::nullopt);
}

TEST_F(QtSettingsSourceTest, NamesMatchInAnyCase) {
    QtSettingsSource settings(Write("[addresses]\nQUOTESERVERADDRESS=http://a.example\n"));
    EXPECT_EQ(settings.Read("Addresses", "QuoteServerAddress"), "http://a.example");
    EXPECT_EQ(settings.Read("Addresses", "ChartServerAddress"), std::nullopt);
}

TEST_F(QtSettingsSourceTest, AMissingFileGivesNothingAndIsNotCreated) {
    const std::string file = folder_.filePath("none.ini").toStdString();
    QtSettingsSource settings(file);
    EXPECT_EQ(settings.Read("Addresses", "QuoteServerAddress"), std::nullopt);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}

TEST(QtShellTest, OpensOnlyWebAddresses) {
    const std::pair<const char*, const char*> cases[] = {
        {"example.org", "http://example.org"},
        {"  127.0.0.1:8642 ", "http://127.0.0.1:8642"},
        {"www.example.org/quotes", "http://www.example.org/quotes"},
        {"http://example.org/a", "http://example.org/a"},
        {"HTTPS://example.org", "https://example.org"},
        {"", ""},
        {"file:///etc/passwd", ""},
        {"ftp://example.org", ""},
        {"javascript:alert(1)", ""},
        {"mailto:someone@example.org", ""},
        {"localhost:8642/site", "http://localhost:8642/site"},
        {"http://", ""},
    };
    for (const auto& [address, opened] : cases) {
        std::vector<QUrl> seen;
        QtShell shell([&](const QUrl& url) {
            seen.push_back(url);
            return true;
        });
        shell.OpenAddress(address);
        if (*opened == '\0') {
            EXPECT_TRUE(seen.empty()) << address;
        } else {
            // The list also catches an address opened twice, and the assertion guards the access
            // to seen[0] below.
            ASSERT_EQ(seen.size(), 1u) << address;
            EXPECT_EQ(seen[0].toString().toStdString(), opened) << address;
        }
    }
}

// Runs a local event loop and asks done() every 5 ms. If the time limit ends the loop instead, the
// function returns just the same, so a caller has to check the outcome itself.
void RunEventsUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // only a safety net
    loop.exec();
}

TEST(QtTickerTest, TicksUntilStopped) {
    QtTicker ticker;
    int ticks = 0;
    // The handler stops the ticker from within its own tick. Running() then turns false, and that
    // is what ends the wait below.
    ticker.Start(10, [&] {
        if (++ticks == 3) ticker.Stop();
    });
    EXPECT_TRUE(ticker.Running());
    RunEventsUntil([&] { return !ticker.Running(); });
    EXPECT_EQ(ticks, 3);
}

TEST(QtTickerTest, AHandlerMayStartTheTickerAnew) {
    QtTicker ticker;
    int first = 0;
    int second = 0;
    ticker.Start(10, [&] {
        ++first;
        // The inner handler takes the place of the outer one while the outer one is still running.
        // Were the outer one kept as well, first could go past 1 before second reaches 2.
        ticker.Start(10, [&] {
            if (++second == 2) ticker.Stop();
        });
    });
    RunEventsUntil([&] { return !ticker.Running(); });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST(QtClockTest, MonotonicSecondsNeverGoBackAndTimeIsInRange) {
    QtClock clock;
    double last = clock.MonotonicSeconds();
    for (int i = 0; i < 1000; ++i) {
        const double now = clock.MonotonicSeconds();
        // Equal readings are allowed, since two calls may fall into the same step of the clock.
        ASSERT_GE(now, last);
        last = now;
    }
    const TimeOfDay now = clock.Now();
    EXPECT_TRUE(now.hour >= 0 && now.hour < 24 && now.minute >= 0 && now.minute < 60 &&
                now.second >= 0 && now.second < 60);
}

TEST(QtProcessDeathTest, EndsAtOnceWithItsOutputFlushed) {
    // EXPECT_EXIT runs the block in a child process, so the test program survives the end.
    // Standard error is normally unbuffered and would show the text in any case; with a full
    // buffer larger than the text, it arrives only if EndNow flushes. The buffer is static so that
    // it still exists when the stream is flushed.
    EXPECT_EXIT(
        {
            static char buffer[256];
            std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
            std::fputs("written before the end", stderr);
            QtProcess().EndNow();
        },
        ::testing::ExitedWithCode(0), "written before the end");
}

}  // namespace
}  // namespace quotelark
