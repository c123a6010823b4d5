// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/DragRule.h"

#include <gtest/gtest.h>

namespace quotelark {
namespace {

// Checks the two functions that decide whether a pointer event drags a window. DragsWindow takes a
// mask of held buttons and accepts the left one alone; DragFor combines such a mask with the event
// and a DragCase, and answers with no action, following the pointer or a move done by the system.
// The table in the second test runs cases of both desktops through DragFor.
TEST(DragRule, OnlyTheLeftButtonAlone) {
    EXPECT_TRUE(DragsWindow(kLeftButton));
    EXPECT_FALSE(DragsWindow(kLeftButton | kRightButton));
    EXPECT_FALSE(DragsWindow(kRightButton));
    EXPECT_FALSE(DragsWindow(kLeftButton | kMiddleButton));
    EXPECT_FALSE(DragsWindow(0));
}

TEST(DragRule, EachEventOnEachDesktop) {
    // The fields in order: true for Wayland, the moment of the hand-over, and whether it has
    // already happened for this press. With the first one false the moment makes no difference:
    // both X11 handles expect FollowPointer on a move.
    const DragCase x11{false, HandOver::AtPress, false};
    const DragCase x11Surface{false, HandOver::AtFirstMove, false};
    const DragCase label{true, HandOver::AtPress, false};
    const DragCase surface{true, HandOver::AtFirstMove, false};
    // With the hand-over done, the event that would otherwise start a system move expects None, so
    // one press gives at most one.
    const DragCase labelDone{true, HandOver::AtPress, true};
    const DragCase surfaceDone{true, HandOver::AtFirstMove, true};
    const struct {
        const char* what;
        DragCase drag;
        DragEvent event;
        int buttons;
        DragAction expected;
    } cases[] = {
        {"X11: a move follows the pointer", x11, DragEvent::Move, kLeftButton,
         DragAction::FollowPointer},
        {"X11: the press alone does nothing", x11, DragEvent::Press, kLeftButton, DragAction::None},
        {"X11: a surface handle follows too", x11Surface, DragEvent::Move, kLeftButton,
         DragAction::FollowPointer},
        {"X11: not with the right button also held", x11, DragEvent::Move,
         kLeftButton | kRightButton, DragAction::None},
        {"Wayland: the press on a label hands over", label, DragEvent::Press, kLeftButton,
         DragAction::SystemMove},
        {"Wayland: a label's moves do nothing", label, DragEvent::Move, kLeftButton,
         DragAction::None},
        {"Wayland: a right press does nothing", label, DragEvent::Press, kRightButton,
         DragAction::None},
        {"Wayland: two buttons do nothing", label, DragEvent::Press, kLeftButton | kMiddleButton,
         DragAction::None},
        {"Wayland: a surface's press stays a click", surface, DragEvent::Press, kLeftButton,
         DragAction::None},
        {"Wayland: a surface's first move hands over", surface, DragEvent::Move, kLeftButton,
         DragAction::SystemMove},
        {"Wayland: a surface hands over once a press", surfaceDone, DragEvent::Move, kLeftButton,
         DragAction::None},
        {"Wayland: a label hands over once a press", labelDone, DragEvent::Press, kLeftButton,
         DragAction::None},
        {"Wayland: a move with no button does nothing", surface, DragEvent::Move, 0,
         DragAction::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragFor(c.drag, c.event, c.buttons), c.expected) << c.what;
}

}  // namespace
}  // namespace quotelark
