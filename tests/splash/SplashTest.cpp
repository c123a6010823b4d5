// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "Fakes.h"
#include "WidgetEvents.h"
#include "common/Version.h"
#include "splash/SplashRules.h"
#include "splash/SplashWindowQt.h"
#include "splash/frmSplash.h"

namespace quotelark {
namespace {

TEST(SplashRules, VersionLabelHasTheVLineThenTheComments) {
    EXPECT_EQ(VersionText(4, 1, "Share prices"), "V4.1\r\nShare prices");
    EXPECT_EQ(VersionText(10, 0, ""), "V10.0\r\n");
}

TEST(SplashRules, DeadlineIsReachedAfterTheSecondsAndNotBefore) {
    fakes::FakeClock clock;
    clock.now = {23, 59, 59};  // the time of day plays no part: a wait across midnight ends
    SplashDeadline deadline(clock, 2);
    clock.Advance(1.999);
    EXPECT_FALSE(deadline.Passed());
    clock.Advance(0.001);
    EXPECT_TRUE(deadline.Passed());
}

TEST(SplashRules, ARestartedDeadlineCountsItsSecondsFromTheRestart) {
    fakes::FakeClock clock;
    SplashDeadline deadline(clock, 10);
    clock.Advance(9);
    deadline.Restart(10);
    clock.Advance(9.999);
    EXPECT_FALSE(deadline.Passed());
    clock.Advance(0.001);
    EXPECT_TRUE(deadline.Passed());

    // The wait up to such a deadline runs on until the restarted one has passed.
    SplashDeadline waited(clock, 2);
    int rounds = 0;
    RunTimedWait(waited, [&] {
        if (++rounds == 3) waited.Restart(2);
        clock.Advance(0.5);
    });
    EXPECT_EQ(rounds, 3 + 3);
}

TEST(SplashRules, TimedWaitHandlesEventsUntilTheDeadlineFixedAtTheStart) {
    fakes::FakeClock clock;
    std::int16_t splashSeconds = 2;
    int rounds = 0;
    RunTimedWait(clock, splashSeconds, [&] {
        ++rounds;
        splashSeconds = 10;  // a change during the wait does not move the deadline
        clock.Advance(0.5);
    });
    EXPECT_EQ(rounds, 4);

    rounds = 0;
    RunTimedWait(clock, 0, [&] { ++rounds; });
    EXPECT_EQ(rounds, 1);  // pending events still run once

    // An early end stops the wait after the round in which it is seen.
    rounds = 0;
    RunTimedWait(
        clock, 10, [&] { ++rounds; }, [&] { return rounds == 3; });
    EXPECT_EQ(rounds, 3);
}

class SplashWindowTest : public ::testing::Test {
  protected:
    SplashWindowTest() {
        state.SplashText = "Click Here for Updates";
        state.SplashSeconds = 10;
    }
    SplashServices Services(std::string picture = "/nowhere/splash.jpg") {
        return {state, clock, shell, std::move(picture), "quotelark.example"};
    }
    static int OpenSplashes() {
        int open = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<frmSplash*>(window) && window->isVisible()) ++open;
        return open;
    }

    SharedState state;
    fakes::FakeClock clock;
    fakes::FakeShell shell;
};

TEST_F(SplashWindowTest, LoadFillsTheMessageAndTheVersion) {
    frmSplash splash(Services());
    EXPECT_EQ(splash.Label3->text(), "Click Here for Updates");
    EXPECT_EQ(splash.Label1->text().toStdString(), "V" + std::to_string(kVersionMajor) + "." +
                                                       std::to_string(kVersionMinor) + "\n" +
                                                       kVersionComments);
    EXPECT_TRUE(splash.Image2->pixmap().isNull());  // no picture: nothing shown
}

TEST_F(SplashWindowTest, ShowsThePictureFromTheProgramFolder) {
    QTemporaryDir folder;
    QImage picture(211, 75, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(folder.filePath("splash.jpg"), "JPG"));
    frmSplash splash(Services(folder.filePath("splash.jpg").toStdString()));
    EXPECT_EQ(splash.Image2->pixmap().size(), QSize(211, 75));
}

TEST_F(SplashWindowTest, ClicksOnVersionMessagePictureAndBackground) {
    frmSplash splash(Services());
    splash.show();
    testing::Click(splash.Label1);
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(shell.opened.empty());

    testing::Click(splash.Label3);
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(shell.opened, std::vector<std::string>{"quotelark.example"});

    testing::Click(splash.Image2);
    EXPECT_FALSE(splash.isVisible());

    splash.show();
    testing::Click(&splash, {1, splash.height() - 1});  // the margin under the message line
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(SplashWindowTest, MarginDragsOnlyWithTheLeftButtonAlone) {
    frmSplash splash(Services());
    splash.move(50, 60);
    testing::MoveHeld(&splash, {1, 2}, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(splash.pos(), QPoint(50, 60));
    testing::MoveHeld(&splash, {1, 2}, Qt::LeftButton);
    EXPECT_EQ(splash.pos(), QPoint(51, 62));
}

TEST_F(SplashWindowTest, ModalSplashReturnsWhenItsTimeIsUpEvenWhenClickedAway) {
    state.SplashSeconds = 2;
    clock.stepPerRead = 0.25;
    SplashWindowQt window(Services());
    bool clickedAway = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<frmSplash*>(w); splash && splash->isVisible()) {
                testing::Click(splash->Image2);
                clickedAway = !splash->isVisible();
            }
    });
    const double start = clock.monotonic;
    window.ShowModal();
    EXPECT_TRUE(clickedAway);
    EXPECT_GE(clock.monotonic - start, 2.0);
    EXPECT_EQ(OpenSplashes(), 0);
}

TEST_F(SplashWindowTest, ModelessSplashReturnsAtOnceAndClosesItselfLater) {
    SplashWindowQt window(Services());
    window.ShowModeless();
    EXPECT_EQ(OpenSplashes(), 1);
    clock.Advance(10);
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenSplashes(), 0);
}

TEST_F(SplashWindowTest, AboutWhileTheWindowShowsBringsItForwardWithAFreshDeadline) {
    SplashWindowQt window(Services());
    auto runEvents = [] {
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    window.ShowModeless();
    clock.Advance(8);
    window.ShowModeless();
    EXPECT_EQ(OpenSplashes(), 1);
    clock.Advance(8);  // past the first deadline, not the second
    runEvents();
    EXPECT_EQ(OpenSplashes(), 1);

    // Clicked away and chosen again before it is gone: the same window shows again.
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmSplash*>(w)) shown = w;
    ASSERT_NE(shown, nullptr);
    shown->hide();
    window.ShowModeless();
    EXPECT_EQ(OpenSplashes(), 1);

    clock.Advance(10);
    runEvents();
    EXPECT_EQ(OpenSplashes(), 0);
    // Once it has gone, About opens a new one.
    window.ShowModeless();
    EXPECT_EQ(OpenSplashes(), 1);
    clock.Advance(10);
    runEvents();
    EXPECT_EQ(OpenSplashes(), 0);
}

// The window in a process of its own.
class SplashHelperTest : public SplashWindowTest {
  protected:
    static QStringList Arguments(const char* seconds, qint64 programPid) {
        return {seconds, "Loading....", "/nowhere/splash.jpg", "quotelark.example",
                QString::number(programPid)};
    }
    const std::string helper = QUOTELARK_SPLASH_HELPER;
};

TEST_F(SplashHelperTest, ModalSplashWaitsForItsOwnProcessAndOpensNothingHere) {
    state.SplashText = "Loading....";
    state.SplashSeconds = 1;
    SplashWindowQt window(Services(), helper);
    int seenHere = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] { seenHere += OpenSplashes(); });
    look.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    window.ShowModal();
    // The helper's own clock decides when its time is up; the wait here lasts at least as long.
    EXPECT_GE(elapsed.elapsed(), 1000);
    EXPECT_EQ(seenHere, 0);
    EXPECT_EQ(OpenSplashes(), 0);
}

TEST_F(SplashHelperTest, ModelessSplashReturnsAtOnceAndOpensNothingHere) {
    SplashWindowQt window(Services(), helper);
    window.ShowModeless();
    EXPECT_EQ(OpenSplashes(), 0);
    // The process belongs to the application object, which ends it when it goes.
    const auto helpers = QCoreApplication::instance()->findChildren<QProcess*>();
    ASSERT_EQ(helpers.size(), 1);
    EXPECT_EQ(helpers[0]->state(), QProcess::Running);
    delete helpers[0];
}

TEST_F(SplashHelperTest, AboutWhileTheWindowShowsStartsNoSecondProcess) {
    SplashWindowQt window(Services(), helper);
    window.ShowModeless();
    window.ShowModeless();
    const auto helpers = QCoreApplication::instance()->findChildren<QProcess*>();
    ASSERT_EQ(helpers.size(), 1);
    EXPECT_EQ(helpers[0]->state(), QProcess::Running);
    delete helpers[0];
}

TEST_F(SplashHelperTest, AgainOnItsInputGivesTheHelperAFreshDeadline) {
    QProcess again;
    again.start(QString::fromStdString(helper),
                Arguments("10", QCoreApplication::applicationPid()));
    ASSERT_TRUE(again.waitForStarted());
    // Its first deadline lies 10 s after its start; 2 s on it still shows.
    ASSERT_FALSE(again.waitForFinished(2000));
    QElapsedTimer sinceAgain;
    sinceAgain.start();
    again.write(kSplashAgain);
    // Read no earlier than now, the fresh deadline lies 10 s ahead; the first one, about 8 s.
    // It still ends by itself, and not before the fresh deadline. A loaded machine only makes
    // the wait longer, so the check cannot fail by it.
    EXPECT_TRUE(again.waitForFinished(60000));
    EXPECT_GE(sinceAgain.elapsed(), 10000);
    EXPECT_EQ(again.exitCode(), 0);
}

TEST_F(SplashHelperTest, WithoutTheHelperTheWindowOpensHere) {
    SplashWindowQt window(Services(), "/nowhere/quotelark-splash");
    window.ShowModeless();
    EXPECT_EQ(OpenSplashes(), 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmSplash*>(w)) delete w;
}

TEST_F(SplashHelperTest, HelperStaysForItsTimeOnlyWhileTheProgramThatStartedItRuns) {
    // Started by this test, told that this test is its program: it stays.
    QProcess stays;
    stays.start(QString::fromStdString(helper),
                Arguments("30", QCoreApplication::applicationPid()));
    ASSERT_TRUE(stays.waitForStarted());
    EXPECT_FALSE(stays.waitForFinished(1500));
    stays.kill();
    stays.waitForFinished();

    // Told of another program, one that is no longer its parent: it ends at once.
    QProcess ends;
    ends.start(QString::fromStdString(helper), Arguments("30", 1));
    ASSERT_TRUE(ends.waitForFinished(60000));  // at once; the wait is only a safety net
    EXPECT_EQ(ends.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ends.exitCode(), 0);
}

TEST_F(SplashHelperTest, HelperRefusesArgumentsItCannotRead) {
    for (const QStringList& arguments :
         {QStringList{}, QStringList{"2", "Loading...."},
          QStringList{"two", "Loading....", "/nowhere", "example.org", "1"},
          QStringList{"2", "Loading....", "/nowhere", "example.org", "pid"}}) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromStdString(helper), arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(process.readAll().contains("usage:"));
    }
}

}  // namespace
}  // namespace quotelark
