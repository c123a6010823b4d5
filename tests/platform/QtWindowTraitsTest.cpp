// SPDX-License-Identifier: GPL-3.0-or-later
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
        PointerTruth pointer;
    } cases[] = {
        {"xcb", "", "", false, PointerTruth::Always},                    // an X11 session
        {"xcb", "", "x11", false, PointerTruth::Always},                 // named as one
        {"wayland", "wayland-1", "wayland", true, PointerTruth::Never},  // Qt on Wayland itself
        {"wayland-egl", "wayland-1", "", true, PointerTruth::Never},     // a named integration
        {"wayland", "", "", true, PointerTruth::Never},          // a Wayland socket given otherwise
        {"xcb", "wayland-1", "", true, PointerTruth::LastSeen},  // through XWayland
        {"xcb", "", "wayland", true, PointerTruth::LastSeen},    // named by the session
        {"xcb", "", "Wayland", true, PointerTruth::LastSeen},    // in any case
        // No desktop at all: nothing forbids placing.
        {"offscreen", "", "", false, PointerTruth::Always},
        {"offscreen", "wayland-1", "wayland", false, PointerTruth::Always},
    };
    for (const auto& c : cases) {
        const WindowTraits traits =
            WindowTraitsOf(QString::fromLatin1(c.platform), QString::fromLatin1(c.waylandDisplay),
                           QString::fromLatin1(c.sessionType));
        EXPECT_EQ(traits.placesWindows, !c.wayland) << c.platform << " " << c.waylandDisplay;
        EXPECT_EQ(traits.systemMove, c.wayland) << c.platform << " " << c.waylandDisplay;
        EXPECT_EQ(traits.pointerPlace, c.pointer) << c.platform << " " << c.waylandDisplay;
    }
}

TEST(QtWindowTraits, TheDefaultsAreAnX11Sessions) {
    const WindowTraits traits;
    EXPECT_TRUE(traits.placesWindows);
    EXPECT_FALSE(traits.systemMove);
    EXPECT_EQ(traits.pointerPlace, PointerTruth::Always);
}

}  // namespace
}  // namespace quotelark
