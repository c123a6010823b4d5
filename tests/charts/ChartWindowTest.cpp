// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <QBuffer>
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "Fakes.h"
#include "WidgetEvents.h"
#include "charts/ChartWindowQt.h"
#include "charts/frmChart.h"
#include "widgets/FormLook.h"

namespace quotelark {
namespace {

using testing::DoubleClick;

std::string PngBytes(QColor colour) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class ChartWindowTest : public ::testing::Test {
  protected:
    ChartWindowTest() {
        state.ChartPeriod = 3;
        clock.stepPerRead = 0.004;
        lstshares = ShareEntries({"ABC,1,2,30,GB,5", "XYZ,,,15,US,0", "QQQ,,,30,DE,0"});
    }

    ChartWindowServices Services() {
        return {state, clock, files, downloader, [this]() -> const auto& {return lstshares;
    }
    , [this] { return updateRunning; }
};
}  // namespace

std::string ChartFile(int share) { return ChartFilePath(files.tempFolder, share); }

SharedState state;
fakes::FakeClock clock;
fakes::FakeFileSystem files;
fakes::FakeTransfer transfer;
ChartDownloader downloader{state, transfer, files, "http://127.0.0.1:8642"};
std::vector<ShareEntry> lstshares;
bool updateRunning = false;
};  // namespace quotelark

TEST_F(ChartWindowTest, DoubleClicksCycleThePeriodAndTheTitle) {
    frmChart chart(Services());
    const char* expected[] = {" Month Price Graph 1/3", " Quarterly Price Graph 2/3",
                              " Year Price Graph 3/3"};
    for (const char* caption : expected) {
        DoubleClick(chart.Image1);
        EXPECT_EQ(chart.Label1->text().toStdString(), caption);
        EXPECT_FALSE(chart.txtMessage->isVisibleTo(&chart));
        EXPECT_EQ(chart.LoadingChart, kFalse);
    }
    ASSERT_EQ(transfer.requests.size(), 3u);
    EXPECT_NE(transfer.requests[0].find("Symbol=GB%3AABC&C1=0"), std::string::npos);
    // A double-click on the bare background cycles too.
    DoubleClick(&chart, {2, chart.height() - 2});
    EXPECT_EQ(state.ChartPeriod, 1);
}

TEST_F(ChartWindowTest, TitleBarAndMessageTakeDoubleClicksWithoutActing) {
    frmChart chart(Services());
    chart.ShowChart();
    DoubleClick(chart.Label1);
    DoubleClick(chart.txtMessage->viewport());
    EXPECT_EQ(state.ChartPeriod, 3);
    EXPECT_TRUE(transfer.requests.empty());
    EXPECT_EQ(chart.Label1->toolTip(), "Double Click To Load Next Chart");
    EXPECT_EQ(chart.txtMessage->toolTip(), "Double Click To Load Next Chart");
}

TEST_F(ChartWindowTest, ImageTipAsksForHoverUntilTheChartIsShown) {
    frmChart chart(Services());
    EXPECT_EQ(chart.Image1->toolTip(), "Move mouse over here to show Full Screen Image");
    EXPECT_TRUE(chart.txtMessage->isVisibleTo(&chart));
    EXPECT_EQ(chart.txtMessage->toPlainText(), "  Loading Graph\n");
}

TEST_F(ChartWindowTest, DoubleClickWhileAnUpdateWaitsForItsTransferIsIgnored) {
    frmChart chart(Services());
    updateRunning = true;
    DoubleClick(chart.Image1);
    EXPECT_EQ(state.ChartPeriod, 3);
    EXPECT_TRUE(transfer.requests.empty());
}

TEST_F(ChartWindowTest, DownloadHoldsOffOtherUsersOfTheTransfer) {
    frmChart chart(Services());
    Flag busyDuringDownload = kFalse;
    int nestedRequests = 0;
    transfer.onRequest = [&](const std::string&) {
        busyDuringDownload = state.Busy;
        DoubleClick(chart.Image1);  // a second double-click while the first still downloads
        ++nestedRequests;
    };
    DoubleClick(chart.Image1);
    EXPECT_EQ(busyDuringDownload, kTrue);
    EXPECT_EQ(state.Busy, kFalse);
    EXPECT_EQ(nestedRequests, 1);
    EXPECT_EQ(state.ChartPeriod, 1);
}

TEST_F(ChartWindowTest, ClosingDuringTheDownloadEndsCleanly) {
    auto* chart = new frmChart(Services());
    QPointer<frmChart> alive(chart);
    transfer.onRequest = [&](const std::string&) { testing::Click(chart->lblClose); };
    DoubleClick(chart->Image1);
    EXPECT_EQ(state.Busy, kFalse);
    EXPECT_FALSE(state.ChartShown.AsFlag());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(ChartWindowTest, ShareIndexPastTheListDownloadsNothing) {
    frmChart chart(Services());
    lstshares.resize(1);  // reloaded with fewer shares
    state.CurrentShare = 2;
    DoubleClick(chart.Image1);
    EXPECT_TRUE(transfer.requests.empty());
    EXPECT_TRUE(state.ChartTitle.empty());
    EXPECT_FALSE(files.FileExists(ChartFile(2)));
    EXPECT_EQ(chart.LoadingChart, kFalse);
}

TEST_F(ChartWindowTest, DoubleClickFetchesTheShareCurrentAtThatMoment) {
    frmChart chart(Services());
    state.CurrentShare = 2;
    chart.ShowChart();
    state.CurrentShare = 0;  // the pointer passed over share 0's icon
    DoubleClick(chart.Image1);
    ASSERT_EQ(transfer.requests.size(), 1u);
    EXPECT_NE(transfer.requests[0].find("GB%3AABC"), std::string::npos);
    EXPECT_TRUE(files.FileExists(ChartFile(0)));
}

TEST_F(ChartWindowTest, MissingChartFileKeepsImageAndTitle) {
    frmChart chart(Services());
    chart.ShowChart();  // nothing downloaded in this run: no folder, no file
    EXPECT_FALSE(chart.txtMessage->isVisibleTo(&chart));
    EXPECT_TRUE(chart.Image1->isVisibleTo(&chart));
    EXPECT_TRUE(chart.Label1->text().isEmpty());
    EXPECT_TRUE(chart.Timer1.isActive());
}

TEST_F(ChartWindowTest, ChartFileThatIsNoPictureLeavesAnEmptyImageWithTitle) {
    state.TempFolder = Untyped::Text(files.tempFolder);
    state.ChartTitle = "Year Price Graph";
    files.files[ChartFile(0)] = "<html>error</html>";
    frmChart chart(Services());
    chart.ShowChart();
    EXPECT_TRUE(chart.Image1->pixmap().isNull());
    EXPECT_EQ(chart.Label1->text(), " Year Price Graph 3/3");
}

TEST_F(ChartWindowTest, HoverOpensTheViewerInsideTheImageAndClosesItOnTheEdge) {
    state.TempFolder = Untyped::Text(files.tempFolder);
    state.ChartTitle = "Quarterly Price Graph";
    files.files[ChartFile(0)] = PngBytes(Qt::red);
    frmChart chart(Services());
    chart.move(100, 100);
    const QRect image(chart.frameGeometry().topLeft() + chart.Image1->pos(), chart.Image1->size());
    QPoint pointer = image.topLeft() - QPoint(40, 40);
    chart.SetPointerSource([&] { return pointer; });
    chart.HoverCheck();
    EXPECT_EQ(chart.Viewer(), nullptr);

    pointer = image.center();
    chart.HoverCheck();
    ASSERT_NE(chart.Viewer(), nullptr);
    EXPECT_EQ(chart.Viewer()->Label1->text(), "Quotelark Quarterly Price Graph");
    EXPECT_FALSE(chart.Viewer()->Image1->pixmap().isNull());

    pointer = QPoint(image.left(), image.center().y());  // on the left edge column
    chart.HoverCheck();
    EXPECT_EQ(chart.Viewer(), nullptr);

    // Coming back reads the file again.
    files.files[ChartFile(0)] = "";
    pointer = image.center();
    chart.HoverCheck();
    ASSERT_NE(chart.Viewer(), nullptr);
    EXPECT_TRUE(chart.Viewer()->Image1->pixmap().isNull());
}

// The title bars name the period only; the windows tell assistive tools which share they show,
// the one current when they were filled.
TEST_F(ChartWindowTest, TheWindowsNameTheirShareForAssistiveTools) {
    state.TempFolder = Untyped::Text(files.tempFolder);
    state.ChartTitle = "Year Price Graph";
    files.files[ChartFile(2)] = PngBytes(Qt::red);
    state.CurrentShare = 2;
    frmChart chart(Services());
    EXPECT_EQ(chart.accessibleName(), "QQQ chart");
    state.CurrentShare = 1;
    chart.ShowChart();
    EXPECT_EQ(chart.accessibleName(), "XYZ chart");
    EXPECT_EQ(chart.windowTitle(), "Share Graph");

    chart.move(100, 100);
    const QRect image(chart.frameGeometry().topLeft() + chart.Image1->pos(), chart.Image1->size());
    QPoint pointer = image.topLeft() - QPoint(40, 40);
    chart.SetPointerSource([&] { return pointer; });
    chart.HoverCheck();
    state.CurrentShare = 2;  // the pointer passed over share 2's icon
    pointer = image.center();
    chart.HoverCheck();
    ASSERT_NE(chart.Viewer(), nullptr);
    EXPECT_EQ(chart.Viewer()->accessibleName(), "QQQ chart");
    EXPECT_EQ(chart.Viewer()->Label1->text(), "Quotelark Year Price Graph");

    state.CurrentShare = 5;  // past the list after a reload
    chart.ShowChart();
    EXPECT_EQ(chart.accessibleName(), "Share chart");
}

TEST_F(ChartWindowTest, ViewerBeforeAnyDownloadShowsTheBareCaption) {
    frmChart chart(Services());
    QPoint pointer = chart.frameGeometry().topLeft() - QPoint(40, 40);
    chart.SetPointerSource([&] { return pointer; });
    chart.HoverCheck();
    pointer = chart.frameGeometry().topLeft() + chart.Image1->geometry().center();
    chart.HoverCheck();
    ASSERT_NE(chart.Viewer(), nullptr);
    EXPECT_EQ(chart.Viewer()->Label1->text(), "Quotelark ");
    EXPECT_TRUE(chart.Viewer()->Image1->pixmap().isNull());
}

TEST_F(ChartWindowTest, SlideInEndsFlushAtTheBottomRightOnce) {
    frmChart chart(Services());
    chart.SetSlideStepSeconds(0.001);
    chart.show();
    chart.Activate();
    const QRect screen = chart.screen()->geometry();
    const double tpp = TwipsPerPixel(&chart);
    EXPECT_EQ(chart.geometry().right(), screen.right());
    EXPECT_NEAR(screen.bottom() + 1 - (chart.geometry().bottom() + 1), 600 / tpp, 1);
    EXPECT_GE(chart.height() * tpp, 1815 - tpp);
    EXPECT_LT(chart.height() * tpp, 1815 + 50 + tpp);
    EXPECT_TRUE(state.ChartShown.AsFlag());

    chart.move(10, 10);
    chart.Activate();  // shown already: nothing moves
    EXPECT_EQ(chart.pos(), QPoint(10, 10));
}

TEST_F(ChartWindowTest, CloseGlyphEndsEverything) {
    state.ChartShown = Untyped::FromFlag(kTrue);
    frmChart chart(Services());
    QPoint pointer = chart.frameGeometry().topLeft() - QPoint(40, 40);
    chart.SetPointerSource([&] { return pointer; });
    chart.HoverCheck();
    pointer = chart.frameGeometry().topLeft() + chart.Image1->geometry().center();
    chart.HoverCheck();
    ASSERT_NE(chart.Viewer(), nullptr);
    testing::Click(chart.lblClose);
    EXPECT_FALSE(state.ChartShown.AsFlag());
    EXPECT_FALSE(chart.Timer1.isActive());
    EXPECT_EQ(chart.Viewer(), nullptr);
    EXPECT_TRUE(chart.Unloaded());
}

// Alt+F4 or a panel's close: the same end as the close glyph, and the next Graph slides in.
TEST_F(ChartWindowTest, ClosedByTheWindowManagerEndsLikeTheCloseGlyph) {
    ChartWindowQt window(Services());
    window.Show();
    QPointer<frmChart> chart = window.Current();
    ASSERT_NE(chart, nullptr);
    QPoint inside = chart->frameGeometry().topLeft() + chart->Image1->geometry().center();
    chart->SetPointerSource([&] { return inside; });
    chart->HoverCheck();
    ASSERT_NE(chart->Viewer(), nullptr);
    chart->move(5, 5);

    chart->close();  // what the window system's close request becomes
    EXPECT_FALSE(state.ChartShown.AsFlag());
    EXPECT_FALSE(chart->Timer1.isActive());
    EXPECT_EQ(chart->Viewer(), nullptr);
    EXPECT_TRUE(chart->Unloaded());
    EXPECT_FALSE(chart->isVisible());
    EXPECT_EQ(window.Current(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chart.isNull());

    window.Show();  // slides in again, at the bottom right
    ASSERT_NE(window.Current(), nullptr);
    EXPECT_TRUE(state.ChartShown.AsFlag());
    EXPECT_NE(window.Current()->pos(), QPoint(5, 5));
}

// An entry with the pointer resting where it was when the window appeared (the window came up
// under it, or the system only believes it to be there) opens nothing; the pointer moving on
// the picture does.
TEST_F(ChartWindowTest, TheViewerFollowsThePointerEnteringAndLeavingThePicture) {
    frmChart chart(Services());
    const QPoint resting = chart.Image1->mapToGlobal(QPoint(5, 5));
    chart.SetPointerSource([&] { return resting; });
    chart.show();  // appears under the resting pointer
    chart.Timer1.stop();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(resting));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chart.Image1, &enter);
    EXPECT_EQ(chart.Viewer(), nullptr);
    testing::PointerMove(chart.Image1, {5, 5});  // reported, but not moved
    EXPECT_EQ(chart.Viewer(), nullptr);
    testing::SendMouse(chart.Image1, QEvent::MouseMove, {9, 7}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(chart.Viewer(), nullptr);  // the toolkit's own move: not the pointer's
    testing::PointerMove(chart.Image1, {9, 7});
    ASSERT_NE(chart.Viewer(), nullptr);
    EXPECT_TRUE(chart.Viewer()->windowFlags().testFlag(Qt::WindowTransparentForInput));
    QCoreApplication::sendEvent(chart.Image1, &leave);
    EXPECT_EQ(chart.Viewer(), nullptr);
    // Coming back: open again.
    QEnterEvent back(QPointF(20, 9), QPointF(20, 9),
                     QPointF(chart.Image1->mapToGlobal(QPoint(20, 9))));
    QCoreApplication::sendEvent(chart.Image1, &back);
    ASSERT_NE(chart.Viewer(), nullptr);
    QCoreApplication::sendEvent(chart.Image1, &leave);
    // Entering the title does nothing; nor does the picture while a chart is loading.
    QCoreApplication::sendEvent(chart.Label1, &enter);
    EXPECT_EQ(chart.Viewer(), nullptr);
    chart.LoadingChart = kTrue;
    testing::PointerMove(chart.Image1, {30, 12});
    EXPECT_EQ(chart.Viewer(), nullptr);
}

// On X11 the 100 ms check reads the pointer: one resting where the chart window appears opens
// nothing until it moves.
TEST_F(ChartWindowTest, TheCheckOpensNothingForAPointerRestingWhereTheWindowAppeared) {
    frmChart chart(Services());
    chart.move(300, 200);
    const QPoint resting = chart.frameGeometry().topLeft() + chart.Image1->geometry().center();
    QPoint pointer = resting;
    chart.SetPointerSource([&] { return pointer; });
    chart.show();
    chart.HoverCheck();
    chart.HoverCheck();
    EXPECT_EQ(chart.Viewer(), nullptr);
    pointer += QPoint(3, 1);
    chart.HoverCheck();
    ASSERT_NE(chart.Viewer(), nullptr);
    // Off the picture and back: the check opens it again at once.
    pointer = resting - QPoint(0, 200);
    chart.HoverCheck();
    EXPECT_EQ(chart.Viewer(), nullptr);
    pointer = resting;
    chart.HoverCheck();
    EXPECT_NE(chart.Viewer(), nullptr);
}

// Counts the size changes a widget is told of.
struct ResizeCount : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) ++count;
        return false;
    }
};

// Where the system places the windows (a Wayland session): the chart window floats at its own
// fixed size where it was put, and keeps that size from its first frame on; the viewer follows
// enter and leave alone; the title's drag is the system's move, so the program moves nothing
// itself.
TEST_F(ChartWindowTest, WhereTheSystemPlacesWindowsTheChartShowsInPlaceAtItsOwnSizeThroughout) {
    ChartWindowServices services = Services();
    services.windows.placesWindows = false;
    services.windows.systemMove = true;
    services.windows.pointerPlace = PointerTruth::Never;
    frmChart chart(services);
    const QSize own = TwipsRect(&chart, 0, 0, 2775, 1815).size();
    EXPECT_EQ(chart.minimumSize(), own);
    EXPECT_EQ(chart.maximumSize(), own);
    EXPECT_FALSE(chart.Timer1.isActive());

    chart.SetSlideStepSeconds(0.001);
    chart.move(40, 30);
    chart.show();
    ResizeCount resizes;
    chart.installEventFilter(&resizes);
    chart.Activate();
    EXPECT_EQ(resizes.count, 0);  // not once resized while up
    EXPECT_EQ(chart.pos(), QPoint(40, 30));
    EXPECT_EQ(chart.size(), own);
    EXPECT_EQ(chart.maximumSize(), own);
    EXPECT_TRUE(state.ChartShown.AsFlag());
    EXPECT_FALSE(chart.Timer1.isActive());  // ShowChart starts no hover check either

    testing::MoveHeld(chart.Label1, {30, 7}, Qt::LeftButton);
    EXPECT_EQ(chart.pos(), QPoint(40, 30));

    // The viewer follows the pointer alone, and may take it where the system puts it over the
    // chart: it stays open until the pointer has left both.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chart.Image1, &enter);
    EXPECT_EQ(chart.Viewer(), nullptr);  // no place seen before: this one is the first
    testing::PointerMove(chart.Image1, {9, 7});
    ASSERT_NE(chart.Viewer(), nullptr);
    EXPECT_FALSE(chart.Viewer()->windowFlags().testFlag(Qt::WindowTransparentForInput));
    QCoreApplication::sendEvent(chart.Image1, &leave);
    QEnterEvent onViewer(QPointF(5, 5), QPointF(5, 5), QPointF(9, 7));
    QCoreApplication::sendEvent(chart.Viewer(), &onViewer);
    QTest::qWait(300);  // longer than the wait for the pointer to come onto the viewer
    ASSERT_NE(chart.Viewer(), nullptr);
    QCoreApplication::sendEvent(chart.Viewer(), &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chart.Viewer() == nullptr; }));
    chart.CloseChart();
    EXPECT_EQ(chart.Viewer(), nullptr);
}

// Through XWayland the check reads the place the X server last saw. The last event the window
// had was on the picture (no leave came), but the place read is off it: the viewer closes. A
// place that stays on the picture after the pointer went away opens nothing again.
TEST_F(ChartWindowTest, ThroughXWaylandAPlaceOffThePictureClosesTheViewerWhateverTheLastEvent) {
    ChartWindowServices services = Services();
    services.windows.placesWindows = false;
    services.windows.systemMove = true;
    services.windows.pointerPlace = PointerTruth::LastSeen;
    // The toolkit's own idea of the pointer, away from where the viewer comes up (its corner).
    QCursor::setPos(790, 590);
    frmChart chart(services);
    EXPECT_TRUE(chart.Timer1.isActive());
    chart.move(500, 400);
    chart.show();
    const QPoint onPicture = chart.Image1->mapToGlobal(QPoint(2, 40));
    QPoint pointer = onPicture;
    chart.SetPointerSource([&] { return pointer; });
    QEnterEvent enter(QPointF(2, 30), QPointF(2, 30),
                      QPointF(chart.Image1->mapToGlobal(QPoint(2, 30))));
    QCoreApplication::sendEvent(chart.Image1, &enter);
    testing::PointerMove(chart.Image1, {2, 40});
    ASSERT_NE(chart.Viewer(), nullptr);
    chart.HoverCheck();  // the place of the last event: the viewer stays
    ASSERT_NE(chart.Viewer(), nullptr);
    pointer = chart.Image1->mapToGlobal(QPoint(-40, 40));
    chart.HoverCheck();
    EXPECT_EQ(chart.Viewer(), nullptr);

    // Back on the picture, then gone without a leave: the place stays where it was last seen.
    // (Through XWayland the place it left by is no place of the pointer's: back on the picture
    // at that very place would be the X server's old belief, not a move.)
    QEnterEvent back(QPointF(2, 30), QPointF(2, 30),
                     QPointF(chart.Image1->mapToGlobal(QPoint(2, 30))));
    QCoreApplication::sendEvent(chart.Image1, &back);
    ASSERT_NE(chart.Viewer(), nullptr);
    pointer = chart.Image1->mapToGlobal(QPoint(2, 30));
    chart.HoverCheck();
    ASSERT_NE(chart.Viewer(), nullptr);
    // No news in the place; the window's own leave closes it (after the wait for the pointer
    // to come onto the viewer).
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&chart, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chart.Viewer() == nullptr; }));
    chart.HoverCheck();
    EXPECT_EQ(chart.Viewer(), nullptr);
    chart.CloseChart();
}

TEST_F(ChartWindowTest, TitleBarDragsOnlyWithTheLeftButtonAlone) {
    frmChart chart(Services());
    chart.move(200, 200);
    testing::MoveHeld(chart.Label1, {30, 7}, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(chart.pos(), QPoint(200, 200));
    testing::MoveHeld(chart.Label1, {30, 7}, Qt::LeftButton);
    EXPECT_EQ(chart.pos(), QPoint(230, 207));  // the title's corner jumps to the pointer
}

TEST_F(ChartWindowTest, GraphOnAnOpenWindowOnlyBringsItForward) {
    ChartWindowQt window(Services());
    window.Show();
    frmChart* first = window.Current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(state.ChartShown.AsFlag());
    first->move(5, 5);
    state.CurrentShare = 1;
    window.Show();
    EXPECT_EQ(window.Current(), first);
    EXPECT_EQ(first->pos(), QPoint(5, 5));

    first->CloseChart();
    EXPECT_EQ(window.Current(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.Show();  // slides in again
    ASSERT_NE(window.Current(), nullptr);
    EXPECT_NE(window.Current()->pos(), QPoint(5, 5));
}

}  // namespace
}  // namespace quotelark
