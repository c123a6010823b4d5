// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLabel>
#include <QPlainTextEdit>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartDownload.h"
#include "charts/ChartRules.h"
#include "charts/frmViewer.h"
#include "common/SharedState.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace quotelark {

// What the chart window needs from the rest of the program.
struct ChartWindowServices {
    SharedState& state;
    Clock& clock;
    FileSystem& files;
    ChartDownloader& downloader;
    std::function<const std::vector<ShareEntry>&()> lstshares;  // the main controller's list
    std::function<bool()> updateRunning;  // a share update is waiting for its transfer
    WindowTraits windows{};               // what the desktop lets the program do with its windows
};

// The small chart window: slides in at the bottom right, shows the current share's chart
// under a title naming the period, cycles the period on a double-click, and opens the
// full-size viewer while the pointer rests on the chart.
class frmChart : public QWidget {
    Q_OBJECT
  public:
    explicit frmChart(ChartWindowServices services, QWidget* parent = nullptr);
    ~frmChart() override;

    // The window became active: slides in the first time (until it is closed).
    void Activate();
    // Shows the chart file of the current share.
    void ShowChart();
    // Next period, download, display. Ignored while a share update or another chart download
    // holds the transfer.
    void NextChart();
    // The 100 ms check, wherever the system tells the pointer's place (X11, XWayland): opens the
    // viewer while the pointer is on the chart, closes it once the place is off the chart.
    // Besides it, on every desktop, the pointer coming onto the chart picture opens the viewer
    // and leaving it (or the window) closes the viewer. Where the system places the windows and
    // has put the viewer over the chart, the viewer closes once the pointer has left both.
    // Either way the viewer opens only once the pointer has been seen to move since the window
    // appeared (see ViewerHover).
    void HoverCheck();
    // The close glyph: ends the slide state, stops the hover check, closes the viewer and the
    // window.
    void CloseChart();

    frmViewer* Viewer() const { return viewer_.get(); }
    bool Unloaded() const { return unloaded_; }
    // Where the hover check reads the pointer (the screen's cursor unless a test sets it).
    void SetPointerSource(std::function<QPoint()> pointer) { pointer_ = std::move(pointer); }
    // How long each step of the slide waits at least, in seconds.
    void SetSlideStepSeconds(double seconds) { slideStepSeconds_ = seconds; }

    Flag LoadingChart = kFalse;
    QTimer Timer1;
    QLabel* Label1 = nullptr;
    QLabel* lblClose = nullptr;
    QLabel* Image1 = nullptr;
    QPlainTextEdit* txtMessage = nullptr;

  signals:
    void Closed();

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // "LARK chart": the current share's code, for assistive tools.
    std::string WindowName() const;
    // The 100 ms hover check runs where the pointer's screen position can be read.
    void StartHoverCheck();
    void ShowViewer();
    void CloseViewer();
    // Carries out what the hover rule asks of the viewer.
    void Follow(ViewerStep step);
    // Shows or hides a control. The toolkit then sends the controls under the pointer entries
    // and leaves of its own making, at the cursor's supposed place: the pointer has not moved,
    // and the hover rule does not hear of them.
    void ShowControl(QWidget* control, bool visible);

    ChartWindowServices services_;
    std::unique_ptr<frmViewer> viewer_;
    std::function<QPoint()> pointer_;
    double slideStepSeconds_ = 0.008;
    bool unloaded_ = false;
    // Where the pointer is and whether it has moved since the window appeared.
    ViewerHover hover_;
    bool rearranging_ = false;
};

}  // namespace quotelark
