// Which desktops let the program place its windows, and where a drag is the system's move.
#include <gtest/gtest.h>

#include "platform/qt/QtWindowTraits.h"

namespace quotelark {
namespace {

TEST(QtWindowTraits, AWaylandSessionPlacesAndMovesTheWindowsItself) {
    const struct {
        const char* platform;
        const char* waylandDisplay;
        const char* sessionType;
        bool wayland;
    } cases[] = {
        {"xcb", "", "", false},                     // an X11 session
        {"xcb", "", "x11", false},                  // named as one
        {"wayland", "wayland-1", "wayland", true},  // Qt on Wayland itself
        {"wayland-egl", "wayland-1", "", true},     // a named Wayland integration
        {"wayland", "", "", true},                  // a Wayland socket given otherwise
        {"xcb", "wayland-1", "", true},             // through XWayland
        {"xcb", "", "wayland", true},               // through XWayland, named by the session
        {"xcb", "", "Wayland", true},               // in any case
        {"offscreen", "", "", false},               // no desktop at all: nothing forbids placing
        {"offscreen", "wayland-1", "wayland", false},
    };
    for (const auto& c : cases) {
        const WindowTraits traits =
            WindowTraitsOf(QString::fromLatin1(c.platform), QString::fromLatin1(c.waylandDisplay),
                           QString::fromLatin1(c.sessionType));
        EXPECT_EQ(traits.placesWindows, !c.wayland) << c.platform << " " << c.waylandDisplay;
        EXPECT_EQ(traits.systemMove, c.wayland) << c.platform << " " << c.waylandDisplay;
    }
}

TEST(QtWindowTraits, TheDefaultsAreAnX11Sessions) {
    const WindowTraits traits;
    EXPECT_TRUE(traits.placesWindows);
    EXPECT_FALSE(traits.systemMove);
}

}  // namespace
}  // namespace quotelark
