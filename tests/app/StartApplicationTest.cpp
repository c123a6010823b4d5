// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up sequence with stand-in windows.
#include <gtest/gtest.h>

#include "Fakes.h"
#include "StartupFakes.h"
#include "app/StartApplication.h"

namespace quotelark {
namespace {

using fakes::ShowLog;

// Runs the whole start-up against fakes and checks the order of its steps. The first-run flag is
// cleared, then the instance lock is asked, then the start values are set, and only then is the
// data file looked for. A missing file opens the settings editor ahead of the splash and the main
// controller. The three windows write to one log, which gives their order, and their whileOpen
// hooks look at the shared state in mid-sequence.
constexpr const char* kDataFile = "/prog/quotelark.dat";

// Members are built in the order declared: shareList needs files and dialogs, and the windows need
// log, so those come first.
class StartApplicationTest : public testing::Test {
  protected:
    SharedState state;
    fakes::FakeInstanceLock lock;
    fakes::FakeProcess process;
    fakes::FakeFileSystem files;
    fakes::FakeDialogs dialogs;
    ShareListFile shareList{files, dialogs, kDataFile};
    ShowLog log;
    fakes::FakeSettingsEditorWindow editor{log};
    fakes::FakeSplashWindow splash{log};
    fakes::FakeMainForm mainForm{log};

    void Start() { StartApplication({state, lock, process, shareList, editor, splash, mainForm}); }

    // The start values, as every window after the lock check sees them.
    void ExpectStartValues() const {
        EXPECT_EQ(state.ChartPeriod, 3);
        EXPECT_EQ(state.SplashText, "Loading....");
        EXPECT_EQ(state.SplashSeconds, 2);
    }
};

TEST_F(StartApplicationTest, NormalStartShowsTheSplashThenLoadsTheMainController) {
    files.files[kDataFile] = "ABC,,,30,GB,0\r\n";
    // Checked while the splash is open and again after Start, so the values must be in place
    // before it shows and outlast it.
    splash.whileOpen = [&] { ExpectStartValues(); };
    Start();
    EXPECT_EQ(log, (ShowLog{"splash", "main controller"}));
    EXPECT_EQ(state.FirstRun, kFalse);
    ExpectStartValues();
    EXPECT_EQ(lock.calls, 1);
    EXPECT_EQ(process.endCalls, 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(StartApplicationTest, OtherSharedStateKeepsItsZeroState) {
    files.files[kDataFile] = "";
    Start();
    EXPECT_EQ(state.Busy, kFalse);
    EXPECT_EQ(state.CurrentShare, 0);
    EXPECT_TRUE(state.ChartTitle.empty());
    EXPECT_TRUE(state.TempFolder.IsEmpty());
    EXPECT_TRUE(state.ChartShown.IsEmpty());
    EXPECT_TRUE(state.MinuteCounter.IsEmpty());
    EXPECT_TRUE(state.ShareFields.empty());
}

TEST_F(StartApplicationTest, FirstRunSavedOpensTheEditorBeforeTheSplash) {
    // No data file was put in files, which makes this a first run. A failed ASSERT leaves only
    // this lambda; Start would go on with the flag still set.
    editor.whileOpen = [&] {
        EXPECT_EQ(state.FirstRun, kTrue);
        ExpectStartValues();  // given before the data file is looked for
        // The editor saves and clears the first-run flag, as its Save does.
        ASSERT_TRUE(shareList.WriteShareList({"ABC,,,30,GB,0"}));
        state.FirstRun = kFalse;
    };
    splash.whileOpen = [&] { ExpectStartValues(); };
    Start();
    EXPECT_EQ(log, (ShowLog{"settings editor", "splash", "main controller"}));
    // One showing, not owned by the main controller, which is loaded later.
    EXPECT_EQ(editor.ownedByMainController, std::vector<bool>{false});
    EXPECT_EQ(state.FirstRun, kFalse);
    EXPECT_EQ(files.files[kDataFile], "ABC,,,30,GB,0\r\n");
}

TEST_F(StartApplicationTest, FirstRunClosedWithoutSavingGoesOnToSplashAndMainController) {
    Start();
    EXPECT_EQ(log, (ShowLog{"settings editor", "splash", "main controller"}));
    // Closing the editor neither clears the flag nor stops the start; replaceCalls at 0 shows that
    // no file was written.
    EXPECT_EQ(state.FirstRun, kTrue);
    EXPECT_FALSE(files.FileExists(kDataFile));
    EXPECT_EQ(files.replaceCalls, 0);
}

TEST_F(StartApplicationTest, SecondInstanceEndsAtOnceWithoutShowingAnything) {
    lock.anotherRunning = true;
    // Set beforehand so that kFalse afterwards proves start-up wrote it. The data file is missing
    // too, yet the log stays empty: the lock check comes before the editor could open.
    state.FirstRun = kTrue;
    EXPECT_THROW(Start(), fakes::ProgramEnded);
    EXPECT_EQ(process.endCalls, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(state.FirstRun, kFalse);  // the first step runs before the check
    EXPECT_EQ(state.ChartPeriod, 0);    // the start values come after it
    EXPECT_TRUE(state.SplashText.empty());
}

}  // namespace
}  // namespace quotelark
