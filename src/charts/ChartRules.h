// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/DesktopTraits.h"
#include "sharelist/ShareEntry.h"

namespace quotelark {

// The decisions of the chart window, in twips (1/1440 inch) and screen pixels.

// The period after this one: year, month, quarter, year, ...
std::int16_t NextChartPeriod(std::int16_t period);

// The title bar text: " <title> <period>/3".
std::string ChartCaption(const std::string& chartTitle, std::int16_t period);

// The entry of a share for the chart download; none when the index names no entry of the list
// (a reload may have left fewer shares than the index counts).
std::optional<ShareEntry> ChartShare(const std::vector<ShareEntry>& lstshares,
                                     std::int16_t currentShare);

// The name a chart window gives assistive tools: the share's code and "chart" ("LARK chart");
// "Share chart" when the index names no entry or the entry has no code.
std::string ChartWindowName(const std::vector<ShareEntry>& lstshares, std::int16_t currentShare);

// A window's place and size in twips.
struct TwipsFrame {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// How far the window grows per step of the slide, and its distance from the screen's bottom.
inline constexpr double kSlideStepTwips = 50;
inline constexpr double kSlideBottomGapTwips = 600;

// The first frame of the slide: flush with the right edge, 600 twips above the bottom, no height.
TwipsFrame SlideStart(double screenWidth, double screenHeight, double innerWidth);

// The next frame: 50 twips higher and taller, the bottom edge staying where it is.
TwipsFrame SlideGrow(const TwipsFrame& frame);

// Runs the slide: places the first frame, then grows the window each time the clock has moved
// more than stepSeconds past the last step, until its height reaches targetHeight. Returns the
// last frame placed.
TwipsFrame RunSlideIn(Clock& clock, double screenWidth, double screenHeight, double innerWidth,
                      double targetHeight, double stepSeconds,
                      const std::function<void(const TwipsFrame&)>& place);

// How the chart window comes in. Where the program places its windows, it slides up flush with
// the screen's bottom right. Elsewhere the system has placed it, and it shows there at its own
// fixed size (so that tiling compositors float it) from its first frame on: its size never
// changes while it is up. (A compositor holds back the pictures of a window through XWayland
// after each resize until it has drawn the window again; a slide's many resizes before the
// first frame could leave the window's pictures held back for good.)
enum class SlideKind { BottomRight, InPlace };
SlideKind ChartSlideKind(const WindowTraits& traits);

// Whether the 100 ms hover check reads the pointer's screen position: wherever the system gives
// one (X11, and XWayland, whose place is the last one its X server saw). Natively on Wayland no
// place is given, and the viewer follows only the pointer entering and leaving the chart
// picture and the viewer, which it does on every desktop.
bool HoverCheckRuns(const WindowTraits& traits);

// The chart image's rectangle in screen pixels, as the hover check computes it.
struct PixelEdges {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
};
PixelEdges HoverEdges(double windowLeftTwips, double windowTopTwips, const TwipsFrame& image,
                      double twipsPerPixelX, double twipsPerPixelY);

// True when the pointer lies strictly inside the edges: a pointer on an edge counts as outside.
bool PointerOverChart(const PixelEdges& edges, std::int16_t x, std::int16_t y);

// A pointer's place in pixels: on the screen where the system tells it, else as the chart
// window's events give it. Only whether two places differ matters.
struct PointerPlace {
    int x = 0;
    int y = 0;
    friend bool operator==(const PointerPlace&, const PointerPlace&) = default;
};

// What the chart window does with the full-size viewer after a pointer event.
enum class ViewerStep {
    Keep,   // nothing changes
    Open,   // show the viewer (nothing happens when it shows)
    Close,  // close it (nothing happens when it is closed)
    Wait,   // the pointer may be on its way onto the viewer: ask Settled() after a short wait
};

// Whether the viewer shows, from the pointer's comings and goings over the chart picture and
// the viewer. It opens only on a real entry: the pointer on the picture at a place other than
// the last one known, that is once it has been seen to move since the chart window appeared and
// since it last went away. A window appearing under a resting pointer, or where the system only
// believes the pointer to be (XWayland keeps the last place it knew while the pointer is over
// other programs' windows, and moves its idea of the pointer's window when windows open and
// close under that place), is entered without the pointer moving, and that opens nothing. The
// viewer closes on every real exit: the pointer leaving the picture, unless it goes onto the
// viewer; leaving the viewer, unless it goes back onto the picture; and the 100 ms check
// finding it off the picture (and off the viewer, where the viewer takes the pointer).
//
// What the 100 ms check reads is worth what the system's answer is worth (PointerTruth). On X11
// it is where the pointer is, on the picture or off it. Through XWayland it is the place the X
// server last saw: a place off the picture and the viewer is where the pointer went (had it come
// back onto the program's windows, the X server would have seen it there), and closes the viewer
// whatever the last event said; a place on the picture is news only when it has changed, since
// the X server keeps the last place it saw, just inside the edge the pointer left by, once the
// pointer is over other programs' windows. Where the place cannot tell (it did not change), the
// chart window's own leave closes the viewer as well. (The program losing the keyboard tells
// nothing of the pointer: through XWayland on sway it does so as the viewer comes up, the
// viewer taking no keyboard.)
class ViewerHover {
  public:
    // viewerTakesPointer: the viewer may lie over the chart window and take the pointer (where
    // the system places the windows); otherwise the pointer passes through it. truth: what the
    // places given to Checked are worth.
    explicit ViewerHover(bool viewerTakesPointer = false, PointerTruth truth = PointerTruth::Always)
        : viewerTakesPointer_(viewerTakesPointer), truth_(truth) {}

    // The chart window appeared. pointer: where the pointer was then, where the system's answer
    // is the truth (X11); nothing where it is not known, and the first place an event gives
    // stands in for it.
    void Appeared(std::optional<PointerPlace> pointer);
    // The pointer came onto the picture, at the place given when it is known.
    ViewerStep PictureEntered(std::optional<PointerPlace> at);
    // The pointer moved over the picture.
    ViewerStep PictureMoved(PointerPlace at);
    ViewerStep PictureLeft();
    // The pointer came onto the viewer, at the place given when it is known.
    ViewerStep ViewerEntered(std::optional<PointerPlace> at);
    ViewerStep ViewerLeft();
    // The short wait after a leave is over: closes unless the pointer is on the picture or the
    // viewer.
    ViewerStep Settled();
    // The 100 ms check read the pointer's place on the screen, on the picture or off it, and on
    // the viewer's place or off it (which counts where the viewer takes the pointer).
    ViewerStep Checked(PointerPlace at, bool onPicture, bool onViewer = false);
    // The pointer left the chart window as a whole (the picture, the title, the message alike).
    ViewerStep WindowLeft();
    // The viewer closed (for whatever reason): the pointer is on it no longer.
    void ViewerClosed() { onViewer_ = false; }

    // Whether the pointer, on the picture, opens the viewer.
    bool Armed() const { return armed_; }

  private:
    // Notes a place the pointer was seen at: more than kStillPixels away from the last place
    // noted, it has moved (two reports of one resting place may differ by a rounding).
    void Seen(PointerPlace at);
    static constexpr int kStillPixels = 2;
    ViewerStep OnPicture() const { return armed_ ? ViewerStep::Open : ViewerStep::Keep; }
    // The pointer has gone away from the picture and the viewer.
    ViewerStep Away();

    // Whether a place differs from the last one noted by more than a rounding.
    bool Moved(PointerPlace at) const;

    bool viewerTakesPointer_;
    PointerTruth truth_;
    std::optional<PointerPlace> noted_;
    bool armed_ = false;
    bool onPicture_ = false;
    bool onViewer_ = false;
};

}  // namespace quotelark
