// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/frmChart.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

#include "widgets/FormLook.h"
#include "widgets/Transience.h"

namespace quotelark {

namespace {
constexpr int kWidthTwips = 2775;
constexpr int kHeightTwips = 1815;
const TwipsFrame kImageTwips{0, 315, 2775, 1470};
const char* const kNextChartTip = "Double Click To Load Next Chart";
// How long the viewer waits, after the pointer left the picture or the viewer, for it to come
// onto the other.
constexpr int kViewerLeaveMs = 150;
}  // namespace

frmChart::frmChart(ChartWindowServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      pointer_([] { return QCursor::pos(); }),
      hover_(!services_.windows.placesWindows, services_.windows.pointerPlace) {
    MakeBorderless(this);
    setWindowTitle(QStringLiteral("Share Graph"));
    setAccessibleName(QString::fromLocal8Bit(WindowName()));
    const QSize ownSize = TwipsRect(this, 0, 0, kWidthTwips, kHeightTwips).size();
    // Where the system places the window, a fixed size makes tiling compositors float it.
    if (ChartSlideKind(services_.windows) == SlideKind::InPlace)
        setFixedSize(ownSize);
    else
        resize(ownSize);
    setFont(FormFont(QStringLiteral("Tahoma"), 9.75));
    Paint(this, QColor(192, 192, 192), Qt::black);

    // Made back to front, so each lies over the one before.
    Label1 = new QLabel(this);
    Label1->setGeometry(TwipsRect(this, 0, 15, 2760, 285));
    Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label1->setFont(FormFont(QStringLiteral("Tahoma"), 8.25, true));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Paint(Label1, QColor(192, 192, 255), QColor(0, 0, 192));
    Label1->installEventFilter(this);
    new DragHandle(Label1, this, services_.windows);

    lblClose = MakeCloseGlyph(this, 12);
    lblClose->setGeometry(TwipsRect(this, 2490, 30, 285, 210));
    Paint(lblClose, QColor(192, 192, 255), QColor(0, 0, 128));
    new ClickFilter(lblClose, [this] { CloseChart(); });

    Image1 = new QLabel(this);
    Image1->setGeometry(
        TwipsRect(this, static_cast<int>(kImageTwips.left), static_cast<int>(kImageTwips.top),
                  static_cast<int>(kImageTwips.width), static_cast<int>(kImageTwips.height)));
    Image1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Image1->setScaledContents(true);
    Image1->setToolTip(QStringLiteral("Move mouse over here to show Full Screen Image"));
    Image1->setMouseTracking(true);  // its pointer movements tell a real entry
    Image1->installEventFilter(this);

    txtMessage = new QPlainTextEdit(this);
    txtMessage->setGeometry(TwipsRect(this, 0, 330, 2775, 1440));
    txtMessage->setPlainText(QStringLiteral("  Loading Graph\n"));
    txtMessage->setReadOnly(true);
    txtMessage->setFocusPolicy(Qt::NoFocus);
    txtMessage->setFrameStyle(QFrame::Box | QFrame::Plain);
    Paint(txtMessage, QColor(224, 224, 224), Qt::black);
    txtMessage->viewport()->installEventFilter(this);

    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &frmChart::HoverCheck);
    StartHoverCheck();
    CentreOnScreen(this, services_.windows);
}

frmChart::~frmChart() = default;

void frmChart::Activate() {
    if (services_.state.ChartShown.AsFlag() || unloaded_) return;
    if (ChartSlideKind(services_.windows) == SlideKind::InPlace) {
        // The system has placed the window, at its own size, and it stays so: the slide is
        // over as soon as it is up.
        services_.state.ChartShown = Untyped::FromFlag(kTrue);
        ShowChart();
        return;
    }
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const double tpp = TwipsPerPixel(this);
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QSize ownSize = TwipsRect(this, 0, 0, kWidthTwips, kHeightTwips).size();
    const double innerWidth = ownSize.width() * tpp;
    const double target = ownSize.height() * tpp;
    setMinimumSize(0, 0);
    RunSlideIn(services_.clock, area.width() * tpp, area.height() * tpp, innerWidth, target,
               slideStepSeconds_, [&](const TwipsFrame& frame) {
                   const int left = area.x() + static_cast<int>(std::lround(frame.left / tpp));
                   const int top = area.y() + static_cast<int>(std::lround(frame.top / tpp));
                   const int w = static_cast<int>(std::lround(frame.width / tpp));
                   const int h = static_cast<int>(std::lround(frame.height / tpp));
                   setGeometry(left, top, w, std::max(1, h));
                   if (isVisible()) repaint();
               });
    services_.state.ChartShown = Untyped::FromFlag(kTrue);
    ShowChart();
}

std::string frmChart::WindowName() const {
    static const std::vector<ShareEntry> kNoShares;
    return ChartWindowName(services_.lstshares ? services_.lstshares() : kNoShares,
                           services_.state.CurrentShare);
}

void frmChart::ShowChart() {
    // The title bar names the period only; assistive tools hear which share it is.
    setAccessibleName(QString::fromLocal8Bit(WindowName()));
    for (QWidget* control : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(lblClose),
                             static_cast<QWidget*>(Image1), static_cast<QWidget*>(txtMessage)})
        control->setToolTip(QString::fromLatin1(kNextChartTip));
    ShowControl(txtMessage, false);
    const SharedState& state = services_.state;
    const std::string path = ChartFilePath(state.TempFolder.AsText(), state.CurrentShare);
    if (services_.files.FileExists(path)) {
        Image1->clear();
        Image1->setPixmap(LoadChartPicture(services_.files, path));
        ShowControl(Image1, true);
        Image1->repaint();
        Label1->setText(QString::fromLocal8Bit(ChartCaption(state.ChartTitle, state.ChartPeriod)));
        Label1->repaint();
    }
    StartHoverCheck();
}

void frmChart::StartHoverCheck() {
    if (HoverCheckRuns(services_.windows)) Timer1.start();
}

void frmChart::NextChart() {
    if (IsTrue(LoadingChart) || (services_.updateRunning && services_.updateRunning())) return;
    SharedState& state = services_.state;
    LoadingChart = kTrue;
    state.ChartPeriod = NextChartPeriod(state.ChartPeriod);
    CloseViewer();
    ShowControl(Image1, false);
    ShowControl(txtMessage, true);
    txtMessage->repaint();
    static const std::vector<ShareEntry> kNoShares;
    // A copy: the list may be reloaded while the download waits.
    const std::optional<ShareEntry> share =
        ChartShare(services_.lstshares ? services_.lstshares() : kNoShares, state.CurrentShare);
    // The refresh timer and the menu commands wait while the chart holds the transfer.
    const Flag wasBusy = state.Busy;
    state.Busy = kTrue;
    QPointer<frmChart> self(this);
    if (share) services_.downloader.DownloadChart(state.ChartPeriod, state.CurrentShare, *share);
    state.Busy = wasBusy;
    if (!self || unloaded_) return;
    ShowChart();
    LoadingChart = kFalse;
}

void frmChart::HoverCheck() {
    if (IsTrue(LoadingChart) || unloaded_) return;
    const QPoint pointer = pointer_();
    const auto x = static_cast<std::int16_t>(pointer.x());
    const auto y = static_cast<std::int16_t>(pointer.y());
    const double tpp = TwipsPerPixel(this);
    const QPoint corner = frameGeometry().topLeft();
    const PixelEdges edges = HoverEdges(corner.x() * tpp, corner.y() * tpp, kImageTwips, tpp, tpp);
    // Where the system places the viewer it may lie over the chart and hold the pointer.
    const bool onViewer = viewer_ && viewer_->frameGeometry().contains(pointer);
    Follow(hover_.Checked({x, y}, PointerOverChart(edges, x, y), onViewer));
}

void frmChart::CloseChart() {
    if (unloaded_) return;
    unloaded_ = true;
    services_.state.ChartShown = Untyped::FromFlag(kFalse);
    Timer1.stop();
    CloseViewer();
    hide();
    emit Closed();
    deleteLater();
}

void frmChart::ShowViewer() {
    if (viewer_ || IsTrue(LoadingChart) || unloaded_) return;
    viewer_ = std::make_unique<frmViewer>(services_.state, services_.files, services_.windows,
                                          WindowName());
    if (!services_.windows.placesWindows) {
        // The system may put the viewer over the chart window and give it the pointer.
        viewer_->installEventFilter(this);
    }
    ShowOnItsOwn(viewer_.get());
}

void frmChart::ShowControl(QWidget* control, bool visible) {
    rearranging_ = true;
    control->setVisible(visible);
    rearranging_ = false;
}

void frmChart::CloseViewer() {
    viewer_.reset();
    hover_.ViewerClosed();
}

void frmChart::Follow(ViewerStep step) {
    switch (step) {
        case ViewerStep::Open:
            ShowViewer();
            break;
        case ViewerStep::Close:
            CloseViewer();
            break;
        case ViewerStep::Wait:
            QTimer::singleShot(kViewerLeaveMs, this, [this] { Follow(hover_.Settled()); });
            break;
        case ViewerStep::Keep:
            break;
    }
}

void frmChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Activate();
}

void frmChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Where the system tells the pointer's place (X11), it is the one the window appeared
    // under. Elsewhere the system's idea of it may be stale (XWayland keeps the last place it
    // knew while the pointer is over other programs' windows), and the first place the window's
    // own events give stands in for it.
    std::optional<PointerPlace> pointer;
    if (services_.windows.placesWindows) {
        const QPoint at = pointer_();
        pointer = PointerPlace{at.x(), at.y()};
    }
    hover_.Appeared(pointer);
}

void frmChart::closeEvent(QCloseEvent* event) {
    // Closed by the window manager (Alt+F4, a panel's close): the same as the close glyph.
    event->ignore();
    CloseChart();
}

void frmChart::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Whatever child the pointer was last seen on, it has left the window.
    if (!rearranging_ && !unloaded_) Follow(hover_.WindowLeft());
}

void frmChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) NextChart();
}

bool frmChart::eventFilter(QObject* watched, QEvent* event) {
    // The viewer follows the pointer coming onto and leaving the chart picture (and the viewer,
    // where the system may put it over the chart).
    const QEvent::Type type = event->type();
    if (watched == Image1 && !rearranging_) {
        if (type == QEvent::Enter) {
            const QPoint at = static_cast<QEnterEvent*>(event)->globalPosition().toPoint();
            Follow(hover_.PictureEntered(PointerPlace{at.x(), at.y()}));
        } else if (type == QEvent::MouseMove && event->spontaneous()) {
            // Only the window system's own movements: the toolkit makes up moves (with the
            // cursor's supposed place) when a widget under the pointer hides or shows.
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            Follow(hover_.PictureMoved({at.x(), at.y()}));
        } else if (type == QEvent::Leave) {
            Follow(hover_.PictureLeft());
        }
    }
    if (viewer_ && watched == viewer_.get()) {
        if (type == QEvent::Enter) {
            // On the screen's coordinates (X11, XWayland) the place counts beside the
            // picture's; natively on Wayland each window counts from its own corner.
            std::optional<PointerPlace> place;
            if (QGuiApplication::platformName() == QLatin1String("xcb")) {
                const QPoint at = static_cast<QEnterEvent*>(event)->globalPosition().toPoint();
                place = PointerPlace{at.x(), at.y()};
            }
            Follow(hover_.ViewerEntered(place));
        }
        if (type == QEvent::Leave) Follow(hover_.ViewerLeft());
        return false;
    }
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    if (watched == Image1) NextChart();
    // The title bar and the loading message take double-clicks without acting on them.
    return true;
}

}  // namespace quotelark
