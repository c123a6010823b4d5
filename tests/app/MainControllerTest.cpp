// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerFakes.h"
#include "Fakes.h"

namespace quotelark {
namespace {

using fakes::FakeTray;
using fakes::ProgramEnded;
using Op = FakeTray::Op;

// Runs the main controller on fakes through loading the list, mouse and menu commands, timer
// ticks, reloads and the end of the program. A test writes the data file, calls Show, then sends
// events through the fake tray and timer and reads what the fakes recorded. Hooks such as
// whileWaiting and whileOpen run in the middle of a controller call, which is how an event
// arriving during an update or in an open editor is played. Ending the program throws
// ProgramEnded, so nothing after that point in the controller runs. The shared Busy flag and the
// controller's own mark of a running update are separate, and many tests turn on that difference.
constexpr const char* kDataFile = "/data/quotelark.dat";

// The order of the members matters: the share list, icons, scheduler and controller are built on
// members declared above them. The controller comes last, so it is also the first to be destroyed.
class ControllerTest : public ::testing::Test {
  protected:
    fakes::FakeFileSystem files;
    fakes::FakeDialogs dialogs;
    fakes::FakeTray tray;
    fakes::FakeConnection connection;
    fakes::FakeProcess process;
    fakes::FakeTicker timer1;
    fakes::FakeShareUpdate updates;
    fakes::FakeSettingsEditor editor;
    fakes::FakeSplash splash;
    fakes::FakeChartWindow chart;
    SharedState state;
    ShareListFile shareList{files, dialogs, kDataFile};
    fakes::FakeClock clock;
    TrayIcons icons{tray, "/opt/quotelark/", clock};
    RefreshScheduler scheduler{state};
    MainController controller{{state, shareList, tray, icons, updates, scheduler, connection,
                               dialogs, process, timer1, editor, splash, chart}};

    // Changes the file only; the controller sees the new content at the next Show or Restart.
    void WriteList(const std::string& content) { files.files[kDataFile] = content; }

    // A normal load of three shares; every later call is recorded afresh.
    void LoadThree() {
        // The fourth field is the refresh minutes, here 1, 2 and 0, and the last is the price. The
        // timer tests count on these three values.
        WriteList("AAA,0,0,1,AU,1\r\nBBB,0,0,2,AU,2\r\nCCC,0,0,0,AU,3\r\n");
        controller.Show();
        // The load itself adds three icons and makes three updates; without clearing them the
        // counts in the tests would be off.
        tray.calls.clear();
        updates.updated.clear();
    }

    int Count(Op op) const {
        int n = 0;
        for (const auto& call : tray.calls) n += call.op == op;
        return n;
    }
};

// ---- Load ----

TEST_F(ControllerTest, MissingDataFileIsReportedAndEndsTheProgramBeforeAnyIcon) {
    EXPECT_THROW(controller.Show(), ProgramEnded);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Cannot open data file");
    EXPECT_EQ(dialogs.messages[0].caption, "Quotelark");
    EXPECT_EQ(dialogs.messages[0].style, MessageStyle::Critical);
    EXPECT_TRUE(tray.calls.empty());
    // A missing file ends the program without offering the editor, unlike an empty one.
    EXPECT_TRUE(editor.shown.empty());
}

TEST_F(ControllerTest, EmptyDataFileIsReportedThenTheEditorOpensThenTheProgramEnds) {
    WriteList("");
    // Checks the order from inside the editor: the message must already have been given when it
    // opens.
    editor.whileOpen = [&] { EXPECT_EQ(dialogs.messages.size(), 1u); };

    EXPECT_THROW(controller.Show(), ProgramEnded);

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "No Share data to track.  Add share data then re launch Quotelark");
    EXPECT_EQ(dialogs.messages[0].caption, "Error - No share data");
    EXPECT_EQ(dialogs.messages[0].style, MessageStyle::Critical);
    EXPECT_EQ(editor.shown, std::vector<bool>{true});
    EXPECT_TRUE(tray.calls.empty());
}

TEST_F(ControllerTest, SharesSavedFromTheEmptyListEditorLoadAgainButTheFirstLoadStillEnds) {
    WriteList("");
    editor.whileOpen = [&] {
        WriteList("NEW,0,0,5,AU,1\r\n");
        // The reload runs nested within the first load, which is still waiting for the editor to
        // close.
        controller.Restart();
        EXPECT_EQ(Count(Op::Add), 1);
        EXPECT_FALSE(IsTrue(state.Busy));
    };
    EXPECT_THROW(controller.Show(), ProgramEnded);
    // The one update is that of the nested reload. The outer load goes on to its end without
    // taking up the new list.
    EXPECT_EQ(updates.updated, std::vector<std::int16_t>{0});
}

TEST_F(ControllerTest, EachShareIsUpdatedBeforeTheNextIconIsAdded) {
    WriteList("AAA,0,0,1,AU,1\r\nBBB,0,0,2,AU,2\r\nCCC,0,0,3,AU,3\r\n");
    std::vector<int> iconsAtUpdate;
    updates.whileWaiting = [&](std::int16_t, std::vector<ShareEntry>&) {
        // Notes how many icons exist when each update begins. Adding all icons first would give 3,
        // 3, 3 in place of 1, 2, 3.
        iconsAtUpdate.push_back(Count(Op::Add));
        EXPECT_TRUE(IsTrue(state.Busy));
        EXPECT_TRUE(controller.UpdateRunning());
    };

    controller.Show();

    EXPECT_EQ(updates.updated, (std::vector<std::int16_t>{0, 1, 2}));
    EXPECT_EQ(iconsAtUpdate, (std::vector<int>{1, 2, 3}));
    for (int i = 0; i < 3; ++i) {
        // The records begin with the three adds, in list order, each with the waiting tip and the
        // program's picture.
        EXPECT_EQ(tray.calls[i].index, i);
        EXPECT_EQ(tray.calls[i].tip, "Waiting for Connection");
        EXPECT_EQ(tray.calls[i].picture, FakeTray::kProgramPicture);
    }
    // The tooltips' second lines say which share each waiting icon is.
    EXPECT_EQ(tray.subtitles[0], "AAA: Waiting for Connection");
    EXPECT_EQ(tray.subtitles[2], "CCC: Waiting for Connection");
    EXPECT_EQ(controller.Shares().size(), 3u);
    EXPECT_FALSE(IsTrue(state.Busy));
    EXPECT_FALSE(controller.UpdateRunning());
    EXPECT_TRUE(timer1.running);
    // One minute in milliseconds, the unit in which the shares' refresh times are counted.
    EXPECT_EQ(timer1.intervalMs, 60000);
    // The status picture holds mipac.ico before the first update.
    EXPECT_EQ(tray.PictureName(icons.Image1()), "mipac.ico");
}

// ---- Write-back after the load ----

struct WriteBackCase {
    const char* name;
    // The connection kinds are bits and can be combined. The list is written back when the modem
    // bit is set and the LAN bit is not; the proxy bit makes no difference.
    std::uint32_t flags;
    bool rewritten;
};

class WriteBack : public ControllerTest, public ::testing::WithParamInterface<WriteBackCase> {};

TEST_P(WriteBack, TheListGoesBackToTheFileOnlyOverAModemWithoutALan) {
    // The second line has no line end. A rewrite adds one, so the file's text shows whether it was
    // written even apart from the prices.
    WriteList("AAA,0,0,1,AU,1\r\nBBB,0,0,2,AU,2");
    connection.flags = GetParam().flags;
    updates.whileWaiting = [](std::int16_t i, std::vector<ShareEntry>& list) {
        // Appends a digit to the last field, so the price 1 becomes 15 and 2 becomes 25.
        list[i] = ShareEntry(list[i].Text() + "5");  // the update stores a new price
    };

    controller.Show();

    EXPECT_EQ(files.replaceCalls, GetParam().rewritten ? 1 : 0);
    EXPECT_EQ(files.files[kDataFile], GetParam().rewritten
                                          ? "AAA,0,0,1,AU,15\r\nBBB,0,0,2,AU,25\r\n"
                                          : "AAA,0,0,1,AU,1\r\nBBB,0,0,2,AU,2");
}

INSTANTIATE_TEST_SUITE_P(
    Connections, WriteBack,
    ::testing::Values(WriteBackCase{"NotConnected", 0, false},
                      WriteBackCase{"Lan", kConnectionLan, false},
                      WriteBackCase{"LanAndModem", kConnectionLan | kConnectionModem, false},
                      WriteBackCase{"ModemOnly", kConnectionModem, true},
                      WriteBackCase{"ModemAndProxy", kConnectionModem | kConnectionProxy, true},
                      WriteBackCase{"ProxyOnly", kConnectionProxy, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(ControllerTest, AListCutShortAtLoadIsNeverWrittenOverTheFile) {
    std::string content;
    // The loop includes kMaxShares itself and so writes one line more than the list can hold.
    for (int i = 0; i <= kMaxShares; ++i) content += "S" + std::to_string(i) + ",0,0,0,AU,1\r\n";
    WriteList(content);
    // The connection that otherwise causes a write-back, so only the cut can be what prevents it
    // here. Writing the shortened list would lose the last share from the file.
    connection.flags = kConnectionModem;

    controller.Show();

    EXPECT_EQ(controller.Shares().size(), static_cast<std::size_t>(kMaxShares));
    EXPECT_EQ(files.replaceCalls, 0);
    EXPECT_EQ(files.files[kDataFile], content);
}

// ---- Mouse and menu ----

struct MouseCase {
    const char* name;
    TrayMouse what;
    bool busy;
    // Also the expected number of foreground calls, since the program is brought to the front just
    // when its menu opens.
    bool menuOpens;
};

class Mouse : public ControllerTest, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(Mouse, EveryEventMakesTheShareCurrentAndOnlyAFreeRightReleaseOpensTheMenu) {
    LoadThree();
    // Set directly, as if other work were running, without having to start any.
    state.Busy = ToFlag(GetParam().busy);

    tray.Mouse(2, GetParam().what);

    // Holds in every case, a mere move or a busy program included: the share is made current
    // before anything decides about the menu.
    EXPECT_EQ(state.CurrentShare, 2);
    EXPECT_EQ(tray.menusOpened, GetParam().menuOpens ? 1 : 0);
    EXPECT_EQ(tray.foregroundCalls, GetParam().menuOpens ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Events, Mouse,
    ::testing::Values(MouseCase{"Moved", TrayMouse::Moved, false, false},
                      MouseCase{"LeftDown", TrayMouse::LeftDown, false, false},
                      MouseCase{"LeftUp", TrayMouse::LeftUp, false, false},
                      MouseCase{"LeftDoubleClick", TrayMouse::LeftDoubleClick, false, false},
                      MouseCase{"RightDown", TrayMouse::RightDown, false, false},
                      MouseCase{"MiddleUp", TrayMouse::MiddleUp, false, false},
                      MouseCase{"RightUp", TrayMouse::RightUp, false, true},
                      MouseCase{"RightUpWhileBusy", TrayMouse::RightUp, true, false},
                      MouseCase{"LeftUpWhileBusy", TrayMouse::LeftUp, true, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(ControllerTest, RefreshUpdatesTheShareWhoseIconWasRightClicked) {
    LoadThree();
    // Choices are queued beforehand, and the fake menu hands one back when it opens; with none
    // queued the menu counts as dismissed.
    tray.menuChoices = {MenuCommand::Refresh};
    updates.whileWaiting = [&](std::int16_t, std::vector<ShareEntry>&) {
        EXPECT_TRUE(IsTrue(state.Busy));
        // Makes share 0 current in the middle of the update. The command must keep the index it
        // was chosen for and not read the current share later.
        tray.Mouse(0, TrayMouse::Moved);  // the pointer wanders meanwhile
    };

    tray.Mouse(2, TrayMouse::RightDown);
    EXPECT_EQ(tray.menusOpened, 0);
    tray.Mouse(2, TrayMouse::RightUp);

    EXPECT_EQ(updates.updated, std::vector<std::int16_t>{2});
    EXPECT_FALSE(IsTrue(state.Busy));
}

TEST_F(ControllerTest, GraphShowsTheChartOfTheShareRightClickedLast) {
    LoadThree();
    tray.menuChoices = {MenuCommand::Graph};
    // No share has the index -1, so a chart that was never shown cannot pass for share 0.
    int shownFor = -1;
    chart.whileShowing = [&] {
        shownFor = state.CurrentShare;
        EXPECT_TRUE(IsTrue(state.Busy));
    };

    // Leaves share 1 current, so the 0 seen by the chart can only come from the right click that
    // follows.
    tray.Mouse(1, TrayMouse::Moved);
    tray.Mouse(0, TrayMouse::RightUp);

    EXPECT_EQ(chart.shown, 1);
    EXPECT_EQ(shownFor, 0);
    EXPECT_FALSE(IsTrue(state.Busy));
}

TEST_F(ControllerTest, SettingsOpensTheEditorOwnedByTheControllerAndHoldsOffTheMenu) {
    LoadThree();
    tray.menuChoices = {MenuCommand::Settings};
    editor.whileOpen = [&] {
        EXPECT_TRUE(IsTrue(state.Busy));
        tray.Mouse(1, TrayMouse::RightUp);  // no menu while the editor is open
    };

    tray.Mouse(0, TrayMouse::RightUp);

    EXPECT_EQ(editor.shown, std::vector<bool>{true});
    EXPECT_EQ(tray.menusOpened, 1);
    // The click on share 1 was denied a menu by Busy but still changed the current share.
    EXPECT_EQ(state.CurrentShare, 1);
    EXPECT_FALSE(IsTrue(state.Busy));
}

TEST_F(ControllerTest, AboutShowsTheSplashForTenSecondsWithTheUpdatesLine) {
    LoadThree();
    tray.menuChoices = {MenuCommand::About};
    splash.whileShowing = [&] { EXPECT_TRUE(IsTrue(state.Busy)); };

    tray.Mouse(0, TrayMouse::RightUp);

    EXPECT_EQ(splash.modeless, 1);
    // The splash is shown modeless, so the ten seconds and the text have to be in the shared state
    // for it to read.
    EXPECT_EQ(splash.modal, 0);
    EXPECT_EQ(state.SplashSeconds, 10);
    EXPECT_EQ(state.SplashText, "Click Here for Updates");
    EXPECT_FALSE(IsTrue(state.Busy));
}

TEST_F(ControllerTest, WhileBusyRefreshGraphAndSettingsDoNothingButAboutRuns) {
    LoadThree();
    state.Busy = kTrue;
    controller.RunCommand(MenuCommand::Refresh, 0);
    controller.RunCommand(MenuCommand::Graph, 0);
    controller.RunCommand(MenuCommand::Settings, 0);
    EXPECT_TRUE(updates.updated.empty());
    EXPECT_EQ(chart.shown, 0);
    EXPECT_TRUE(editor.shown.empty());
    // A refused command leaves the flag as it found it. Clearing it would release the work that
    // had set it.
    EXPECT_TRUE(IsTrue(state.Busy));

    controller.RunCommand(MenuCommand::About, 0);
    EXPECT_EQ(splash.modeless, 1);
}

TEST_F(ControllerTest, ADismissedMenuDoesNothing) {
    LoadThree();
    tray.Mouse(1, TrayMouse::RightUp);  // no choice queued: dismissed
    EXPECT_EQ(tray.menusOpened, 1);
    EXPECT_TRUE(updates.updated.empty());
    EXPECT_TRUE(tray.calls.empty());
    EXPECT_FALSE(IsTrue(state.Busy));
}

TEST_F(ControllerTest, ARightClickWhileTheMenuIsOpenOpensNoSecondMenu) {
    LoadThree();
    // The second right release arrives while the first menu is still open, nested in the call that
    // opened it.
    tray.whileMenuOpen = [&] { tray.Mouse(2, TrayMouse::RightUp); };
    tray.Mouse(0, TrayMouse::RightUp);
    EXPECT_EQ(tray.menusOpened, 1);
}

// ---- The menu a desktop draws itself (published menu) ----

TEST_F(ControllerTest, EachIconsPublishedMenuActsOnItsOwnShare) {
    LoadThree();
    int chartFor = -1;
    chart.whileShowing = [&] { chartFor = state.CurrentShare; };

    // Makes another share current first, so the 2 checked below must come from the opening of the
    // menu.
    tray.Mouse(0, TrayMouse::Moved);
    tray.MenuOpening(2);
    EXPECT_EQ(state.CurrentShare, 2);
    tray.MenuCommandChosen(2, MenuCommand::Refresh);
    EXPECT_EQ(updates.updated, std::vector<std::int16_t>{2});

    tray.Mouse(0, TrayMouse::Moved);
    // Some choices come with no opening before them, so the choice itself has to make its share
    // current.
    tray.MenuCommandChosen(1, MenuCommand::Graph);  // chosen without an opening first
    EXPECT_EQ(chartFor, 1);
    EXPECT_EQ(tray.menusOpened, 0);  // the program draws no menu of its own
    EXPECT_FALSE(IsTrue(state.Busy));
}

TEST_F(ControllerTest, ThePublishedMenuIsDisabledWhileBusyAndAChoiceThenRunsNothing) {
    LoadThree();
    EXPECT_TRUE(tray.sink->MenuCommandsEnabled());
    state.Busy = kTrue;  // a chart download, say
    EXPECT_FALSE(tray.sink->MenuCommandsEnabled());
    // Stricter than RunCommand, which lets About and Exit through while Busy is set: from a
    // published menu these two are held back as well.
    for (MenuCommand command : {MenuCommand::Refresh, MenuCommand::Graph, MenuCommand::Settings,
                                MenuCommand::About, MenuCommand::Exit}) {
        tray.MenuCommandChosen(1, command);  // Exit too: nothing runs, nothing ends
    }
    EXPECT_TRUE(updates.updated.empty());
    EXPECT_EQ(chart.shown, 0);
    EXPECT_TRUE(editor.shown.empty());
    EXPECT_EQ(splash.modeless, 0);
    EXPECT_EQ(process.endCalls, 0);
    EXPECT_EQ(state.CurrentShare, 1);  // the share is still made current
}

// While the load, a Refresh or the editor holds Busy, the published menus are told to read the
// state again, and then read it disabled; afterwards enabled again.
TEST_F(ControllerTest, ThePublishedMenusAreToldWhenBusyComesAndGoes) {
    WriteList("AAA,0,0,1,AU,1\r\nBBB,0,0,2,AU,2\r\n");
    std::vector<bool> duringUpdates;
    updates.whileWaiting = [&](std::int16_t, std::vector<ShareEntry>&) {
        duringUpdates.push_back(tray.sink->MenuCommandsEnabled());
    };
    controller.Show();
    // One entry for each share, both read in the middle of the load.
    EXPECT_EQ(duringUpdates, (std::vector<bool>{false, false}));
    // The menus are told once at the start and once at the end of the whole load, not around each
    // share.
    EXPECT_EQ(tray.menuStates, (std::vector<bool>{false, true}));

    tray.menuStates.clear();
    duringUpdates.clear();
    updates.updated.clear();
    tray.MenuCommandChosen(0, MenuCommand::Refresh);
    EXPECT_EQ(duringUpdates, std::vector<bool>{false});
    EXPECT_EQ(tray.menuStates, (std::vector<bool>{false, true}));

    tray.menuStates.clear();
    // Starts as true, so the check below fails if the editor never opens.
    bool enabledInEditor = true;
    editor.whileOpen = [&] {
        enabledInEditor = tray.sink->MenuCommandsEnabled();
        tray.MenuCommandChosen(1, MenuCommand::Refresh);  // runs nothing
    };
    tray.MenuCommandChosen(0, MenuCommand::Settings);
    EXPECT_FALSE(enabledInEditor);
    // The single entry is the Refresh made before the editor; the one chosen while it was open
    // added nothing, then or after closing.
    EXPECT_EQ(updates.updated, std::vector<std::int16_t>{0});
    EXPECT_EQ(tray.menuStates, (std::vector<bool>{false, true}));
    EXPECT_TRUE(tray.sink->MenuCommandsEnabled());
}

TEST_F(ControllerTest, ExitChosenInAPublishedMenuEndsTheProgram) {
    LoadThree();
    EXPECT_THROW(tray.MenuCommandChosen(2, MenuCommand::Exit), ProgramEnded);
    EXPECT_EQ(Count(Op::Delete), 6);
    EXPECT_EQ(process.endCalls, 1);
}

// ---- Exit, restart, the end by the system ----

TEST_F(ControllerTest, ExitRemovesEveryIconAndEndsAtOnceEvenWhileBusy) {
    LoadThree();
    state.Busy = kTrue;
    // Exit is not held off by Busy, so the program can be ended while other work holds the flag.
    EXPECT_THROW(controller.RunCommand(MenuCommand::Exit, 0), ProgramEnded);
    EXPECT_EQ(Count(Op::Delete), 6);  // by Exit, and again by the unload
    // The first round of removals goes through the icons in list order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tray.calls[i].index, i);
    EXPECT_EQ(process.endCalls, 1);
    EXPECT_FALSE(timer1.running);
}

TEST_F(ControllerTest, ExitFromTheMenu) {
    LoadThree();
    tray.menuChoices = {MenuCommand::Exit};
    EXPECT_THROW(tray.Mouse(1, TrayMouse::RightUp), ProgramEnded);
    EXPECT_EQ(Count(Op::Delete), 6);
}

TEST_F(ControllerTest, TheEndByTheSystemRemovesTheIconsThenEnds) {
    LoadThree();
    EXPECT_THROW(controller.Terminate(), ProgramEnded);
    // A lower bound, since an icon may be removed more than once on the way out; what counts is
    // that each round covers the three icons.
    EXPECT_GE(Count(Op::Delete), 3);
    EXPECT_EQ(Count(Op::Add) + Count(Op::Modify), 0);
    EXPECT_FALSE(timer1.running);
}

TEST_F(ControllerTest, TheEndByTheSystemBeforeAnyLoadJustEnds) {
    EXPECT_THROW(controller.Terminate(), ProgramEnded);
    // With no list loaded there are no icons, and the tray must not be asked to remove any.
    EXPECT_TRUE(tray.calls.empty());
}

TEST_F(ControllerTest, SavingInTheEditorReplacesTheIconsFromTheSavedList) {
    LoadThree();
    // A value that neither the load nor a new counter would give, so the check at the end shows
    // that the reload keeps the count.
    state.MinuteCounter = Untyped::Number(4);
    tray.menuChoices = {MenuCommand::Settings};
    editor.whileOpen = [&] {
        WriteList("XXX,0,0,1,AU,1\r\nYYY,0,0,1,AU,1\r\n");
        // Runs while Settings still holds Busy, so the reload must work in that state and the flag
        // must be free once the editor has closed.
        controller.Restart();
    };

    tray.Mouse(0, TrayMouse::RightUp);

    // The old three go first, then the two saved shares, each updated before the next.
    ASSERT_EQ(tray.calls.size(), 5u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tray.calls[i].op, Op::Delete);
    EXPECT_EQ(tray.calls[3].op, Op::Add);
    EXPECT_EQ(tray.calls[4].op, Op::Add);
    EXPECT_EQ(updates.updated, (std::vector<std::int16_t>{0, 1}));
    EXPECT_EQ(EntryTexts(controller.Shares()),
              (std::vector<std::string>{"XXX,0,0,1,AU,1", "YYY,0,0,1,AU,1"}));
    EXPECT_EQ(state.MinuteCounter.AsNumber(), 4);
    EXPECT_FALSE(IsTrue(state.Busy));
    EXPECT_TRUE(timer1.running);
}

// ---- Timer1 and updates that wait ----

TEST_F(ControllerTest, TheTimerUpdatesTheSharesThatAreDue) {
    LoadThree();  // refresh minutes 1, 2 and 0
    timer1.Fire();
    EXPECT_EQ(updates.updated, std::vector<std::int16_t>{0});
    // The second tick adds share 1, whose minutes are 2. Share 0 is not updated again by it,
    // although its minutes are 1, and share 2 with 0 minutes has no turn in either tick.
    timer1.Fire();
    EXPECT_EQ(updates.updated, (std::vector<std::int16_t>{0, 1}));
}

TEST_F(ControllerTest, ATickDuringAnUpdateIsLostAndTheCountStandsStill) {
    LoadThree();
    int nested = 0;
    updates.whileWaiting = [&](std::int16_t, std::vector<ShareEntry>&) {
        // Fires for the first update only. Without the guard, a tick that did start an update
        // would call this hook again without end.
        if (nested++ == 0) timer1.Fire();
    };

    timer1.Fire();  // minute 1: share 0 is due, and a second tick comes while it waits

    EXPECT_EQ(updates.updated, std::vector<std::int16_t>{0});
    // Two ticks came but the count is 1: the tick inside the update is neither acted on nor
    // counted, nor made up for later.
    EXPECT_EQ(state.MinuteCounter.AsNumber(), 1);
}

TEST_F(ControllerTest, ATickDuringTheLoadIsLost) {
    WriteList("AAA,0,0,1,AU,1\r\n");
    updates.whileWaiting = [&](std::int16_t, std::vector<ShareEntry>&) { timer1.Fire(); };
    controller.Show();
    EXPECT_EQ(updates.updated, std::vector<std::int16_t>{0});
    // The load holds off the timer as well, so the count is still where it began.
    EXPECT_EQ(state.MinuteCounter.AsNumber(), 0);
}

struct LateCase {
    const char* name;
    MenuCommand command;
    // Whether the work is put off until the running update has ended, or done before the menu call
    // returns.
    bool waits;
};

class DuringTimerUpdate : public ControllerTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(DuringTimerUpdate, RefreshGraphAndSettingsWaitForTheUpdateAboutActsAtOnce) {
    LoadThree();
    bool menuShown = false;
    std::vector<std::string> log;
    updates.whileWaiting = [&](std::int16_t i, std::vector<ShareEntry>&) {
        log.push_back("update " + std::to_string(i));
        // A waiting Refresh makes an update of its own, which calls this hook again. The guard
        // lets that one be logged without opening another menu.
        if (menuShown) return;
        menuShown = true;
        tray.menuChoices = {GetParam().command};
        tray.Mouse(2, TrayMouse::RightUp);  // Busy is not set by the timer: the menu opens
        // Written when the menu call returns, so the place of this entry tells the two kinds
        // apart: About's work stands before it, that of a waiting command after it.
        log.push_back("menu closed");
    };
    chart.whileShowing = [&] { log.push_back("chart " + std::to_string(state.CurrentShare)); };
    editor.whileOpen = [&] { log.push_back("editor"); };
    splash.whileShowing = [&] { log.push_back("splash"); };

    // Makes share 1 current, so the 2 in the chart entry can only come from the right click.
    tray.Mouse(1, TrayMouse::Moved);
    timer1.Fire();  // share 0 is due

    std::string work;
    switch (GetParam().command) {
        case MenuCommand::Refresh:
            work = "update 2";
            break;
        case MenuCommand::Graph:
            work = "chart 2";
            break;
        case MenuCommand::Settings:
            work = "editor";
            break;
        default:
            work = "splash";
            break;
    }
    // For Refresh the log reads update 0, menu closed, update 2: the timer's update is finished
    // before the one asked for begins.
    std::vector<std::string> expected =
        GetParam().waits ? std::vector<std::string>{"update 0", "menu closed", work}
                         : std::vector<std::string>{"update 0", work, "menu closed"};
    EXPECT_EQ(log, expected);
    // A command that waited must also release Busy, although it ran from the end of the timer's
    // update and not from the menu.
    EXPECT_FALSE(IsTrue(state.Busy));
    EXPECT_FALSE(controller.UpdateRunning());
}

INSTANTIATE_TEST_SUITE_P(Commands, DuringTimerUpdate,
                         ::testing::Values(LateCase{"Refresh", MenuCommand::Refresh, true},
                                           LateCase{"Graph", MenuCommand::Graph, true},
                                           LateCase{"Settings", MenuCommand::Settings, true},
                                           LateCase{"About", MenuCommand::About, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ControllerTest, ExitDuringATimerUpdateEndsAtOnce) {
    LoadThree();
    updates.whileWaiting = [&](std::int16_t, std::vector<ShareEntry>&) {
        tray.menuChoices = {MenuCommand::Exit};
        tray.Mouse(0, TrayMouse::RightUp);
        // Not reached when Exit works: ProgramEnded leaves the mouse call and passes through the
        // update and the tick up to the check below.
        ADD_FAILURE() << "the update went on after Exit";
    };
    EXPECT_THROW(timer1.Fire(), ProgramEnded);
    EXPECT_EQ(Count(Op::Delete), 6);
}

TEST_F(ControllerTest, CommandsWaitingForAReloadedListAreDropped) {
    LoadThree();
    bool once = true;
    updates.whileWaiting = [&](std::int16_t, std::vector<ShareEntry>&) {
        // The reload and its update call this hook too; only the timer's update may queue the two
        // commands.
        if (!once) return;
        once = false;
        // Both commands wait for the update and keep their order, so Settings runs first and its
        // reload changes the list before the Refresh gets its turn.
        tray.menuChoices = {MenuCommand::Settings};
        tray.Mouse(2, TrayMouse::RightUp);
        tray.menuChoices = {MenuCommand::Refresh};
        tray.Mouse(2, TrayMouse::RightUp);
    };
    editor.whileOpen = [&] {
        // The refresh minutes are 0, so the later update of this share is the load's doing and not
        // the timer's.
        WriteList("ONE,0,0,0,AU,1\r\n");
        controller.Restart();
    };

    timer1.Fire();

    // Share 0 by the timer, then share 0 of the saved list by the reload; the Refresh of
    // share 2 of the old list is not carried out.
    EXPECT_EQ(updates.updated, (std::vector<std::int16_t>{0, 0}));
    // One share is left, so the index 2 held by the waiting Refresh would lie beyond the end of
    // the new list.
    EXPECT_EQ(controller.Shares().size(), 1u);
}

}  // namespace
}  // namespace quotelark
