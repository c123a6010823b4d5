#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/DesktopTraits.h"

namespace quotelark {

// The decisions of the chart window, in twips (1/1440 inch) and screen pixels.

// The period after this one: year, month, quarter, year, ...
std::int16_t NextChartPeriod(std::int16_t period);

// The title bar text: " <title> <period>/3".
std::string ChartCaption(const std::string& chartTitle, std::int16_t period);

// The fields of a share's entry for the chart download; no fields when the index names no
// entry of the list (a reload may have left fewer shares than the index counts).
std::vector<std::string> ChartShareFields(const std::vector<std::string>& lstshares,
                                          std::int16_t currentShare);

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
// the screen's bottom right; elsewhere the system has placed it, and it grows there to its own
// size, each step keeping that size fixed so that tiling compositors float it.
enum class SlideKind { BottomRight, GrowInPlace };
SlideKind ChartSlideKind(const WindowTraits& traits);

// Whether the 100 ms hover check reads the pointer's screen position: only where the program
// places its windows (X11). In a Wayland session the position is not given (or is stale once
// the pointer is over another program's window), and the viewer follows only the pointer
// entering and leaving the chart picture, which it does on every desktop.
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

}  // namespace quotelark
