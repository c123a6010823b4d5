// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/ChartRules.h"

#include <cstdlib>

namespace quotelark {

// Makes the chart window's decisions without touching a window itself. The slide computes frames
// and hands them to a callback, and ViewerHover turns pointer events and timed checks into steps
// for its caller to carry out. ViewerHover's methods share the last noted place, the armed flag
// and the two flags for picture and viewer. Appeared resets them and has to run each time the
// window comes up; after that only Seen arms and Away disarms.
std::int16_t NextChartPeriod(std::int16_t period) {
    return period == 3 ? std::int16_t{1} : static_cast<std::int16_t>(period + 1);
}

std::string ChartCaption(const std::string& chartTitle, std::int16_t period) {
    return " " + chartTitle + " " + std::to_string(period) + "/3";
}

std::optional<ShareEntry> ChartShare(const std::vector<ShareEntry>& lstshares,
                                     std::int16_t currentShare) {
    if (currentShare < 0 || static_cast<std::size_t>(currentShare) >= lstshares.size())
        return std::nullopt;
    // Returned as a copy, which stays valid when the list is reloaded.
    return lstshares[static_cast<std::size_t>(currentShare)];
}

std::string ChartWindowName(const std::vector<ShareEntry>& lstshares, std::int16_t currentShare) {
    const std::optional<ShareEntry> share = ChartShare(lstshares, currentShare);
    const std::string code = share ? share->Code() : std::string();
    return (code.empty() ? std::string("Share") : code) + " chart";
}

TwipsFrame SlideStart(double screenWidth, double screenHeight, double innerWidth) {
    // 100 + 500 equals kSlideBottomGapTwips; the two must change together.
    return {screenWidth - innerWidth, screenHeight - 100 - 500, innerWidth, 0};
}

TwipsFrame SlideGrow(const TwipsFrame& frame) {
    TwipsFrame next = frame;
    next.height += kSlideStepTwips;
    next.top -= kSlideStepTwips;
    return next;
}

// Blocks its caller, polling the clock until the target is reached. Growth is in whole steps, so a
// target of 120 twips ends at 150, and a target of zero or less places only the first frame.
TwipsFrame RunSlideIn(Clock& clock, double screenWidth, double screenHeight, double innerWidth,
                      double targetHeight, double stepSeconds,
                      const std::function<void(const TwipsFrame&)>& place) {
    TwipsFrame frame = SlideStart(screenWidth, screenHeight, innerWidth);
    place(frame);
    double noted = clock.MonotonicSeconds();
    while (frame.height < targetHeight) {
        double now = clock.MonotonicSeconds();
        if (now > noted + stepSeconds) {
            frame = SlideGrow(frame);
            place(frame);
            // Read again after placing, so a slow placement delays the next step and is not
            // followed by a burst of catching up.
            noted = clock.MonotonicSeconds();
        }
    }
    return frame;
}

SlideKind ChartSlideKind(const WindowTraits& traits) {
    return traits.placesWindows ? SlideKind::BottomRight : SlideKind::InPlace;
}

bool HoverCheckRuns(const WindowTraits& traits) {
    return traits.pointerPlace != PointerTruth::Never;
}

PixelEdges HoverEdges(double windowLeftTwips, double windowTopTwips, const TwipsFrame& image,
                      double twipsPerPixelX, double twipsPerPixelY) {
    // The image's place is relative to the window, so both offsets are added before scaling. With
    // the window at 3000, the image at 150 and 15 twips per pixel, the left edge is 210.
    PixelEdges edges;
    edges.left = static_cast<float>((windowLeftTwips + image.left) / twipsPerPixelX);
    edges.right = static_cast<float>((windowLeftTwips + image.left + image.width) / twipsPerPixelX);
    edges.top = static_cast<float>((windowTopTwips + image.top) / twipsPerPixelY);
    edges.bottom = static_cast<float>((windowTopTwips + image.top + image.height) / twipsPerPixelY);
    return edges;
}

bool PointerOverChart(const PixelEdges& edges, std::int16_t x, std::int16_t y) {
    return edges.left < x && x < edges.right && edges.top < y && y < edges.bottom;
}

void ViewerHover::Appeared(std::optional<PointerPlace> pointer) {
    noted_ = pointer;
    armed_ = false;
    onPicture_ = false;
    onViewer_ = false;
}

// With nothing noted, any place counts as moved, so that Seen records it. From (100, 100), (102,
// 98) is still at rest and (103, 100) has moved.
bool ViewerHover::Moved(PointerPlace at) const {
    return !noted_ || std::abs(at.x - noted_->x) > kStillPixels ||
           std::abs(at.y - noted_->y) > kStillPixels;
}

void ViewerHover::Seen(PointerPlace at) {
    // A small shift leaves the noted place alone, so a slow drift of one pixel at a time adds up
    // and counts at the third.
    if (!Moved(at)) return;
    // The first place ever noted is only a reference. After Appeared without a place, entering at
    // (100, 100) keeps the viewer shut, and moving to (104, 100) opens it.
    if (noted_) armed_ = true;
    noted_ = at;
}

ViewerStep ViewerHover::Away() {
    // The noted place is kept, so coming back at that same spot does not arm again.
    armed_ = false;
    return ViewerStep::Close;
}

ViewerStep ViewerHover::PictureEntered(std::optional<PointerPlace> at) {
    onPicture_ = true;
    // Seen runs before the answer is formed, so an entry that is itself a move opens the viewer at
    // once.
    if (at) Seen(*at);
    return OnPicture();
}

ViewerStep ViewerHover::PictureMoved(PointerPlace at) {
    onPicture_ = true;
    Seen(at);
    return OnPicture();
}

ViewerStep ViewerHover::PictureLeft() {
    onPicture_ = false;
    // If the pointer passes through the viewer, leaving the picture is final. Otherwise the
    // viewer's enter event may still follow, hence the wait.
    if (!viewerTakesPointer_) return Away();
    return onViewer_ ? ViewerStep::Keep : ViewerStep::Wait;
}

ViewerStep ViewerHover::ViewerEntered(std::optional<PointerPlace> at) {
    onViewer_ = true;
    if (at) Seen(*at);
    return ViewerStep::Keep;
}

ViewerStep ViewerHover::ViewerLeft() {
    onViewer_ = false;
    return onPicture_ ? ViewerStep::Keep : ViewerStep::Wait;
}

ViewerStep ViewerHover::Settled() { return onPicture_ || onViewer_ ? ViewerStep::Keep : Away(); }

ViewerStep ViewerHover::Checked(PointerPlace at, bool onPicture, bool onViewer) {
    // A viewer that lets the pointer through cannot hold itself open; only the picture counts
    // then.
    const bool held = onPicture || (viewerTakesPointer_ && onViewer);
    if (!held) {
        // Off both: where the pointer is, or where it went on leaving the X server's windows.
        // Through XWayland that place is only the X server's belief, which changes without the
        // pointer moving as windows come up under it: it is noted as no place of the pointer's,
        // so that the next place on the picture is no move from it.
        if (truth_ == PointerTruth::Always) Seen(at);
        onPicture_ = false;
        onViewer_ = false;
        return Away();
    }
    // On the picture or the viewer: the truth on X11; through XWayland only a changed place is
    // (an unchanged one may be the last place seen before the pointer left).
    if (truth_ != PointerTruth::Always && !Moved(at)) return ViewerStep::Keep;
    Seen(at);
    // The flags are set from the reading, which makes up for enter or leave events that did not
    // arrive.
    onPicture_ = onPicture;
    onViewer_ = viewerTakesPointer_ && onViewer;
    return onPicture ? OnPicture() : ViewerStep::Keep;
}

// Follows the picture's rule, so where the viewer takes the pointer this waits or keeps and does
// not close outright.
ViewerStep ViewerHover::WindowLeft() { return PictureLeft(); }

}  // namespace quotelark
