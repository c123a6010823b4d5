// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quotelark {

// The drag rule of the borderless windows (the chart window, the editor, the splash): while
// exactly the left button is held, each pointer move drags the window.
enum MouseButtonState : int { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
inline bool DragsWindow(int buttonState) { return buttonState == kLeftButton; }

// What a pointer event on a drag handle does. Where the program moves its own windows (X11),
// each move with the left button alone follows the pointer: the handle's corner jumps to it.
// Where the system moves windows (a Wayland session), the drag is handed to the system's move
// once per press: at the press on a title label, or, on a handle whose click does something of
// its own (the splash's surface closes the window), at the first move with the button held, so
// that a click there stays a click.
enum class DragAction { None, FollowPointer, SystemMove };
enum class DragEvent { Press, Move };
enum class HandOver { AtPress, AtFirstMove };

struct DragCase {
    bool systemMove = false;
    HandOver handOver = HandOver::AtPress;
    bool handedOver = false;  // this press has already handed the drag to the system
};

inline DragAction DragFor(const DragCase& drag, DragEvent event, int buttonState) {
    if (!DragsWindow(buttonState)) return DragAction::None;
    if (!drag.systemMove)
        return event == DragEvent::Move ? DragAction::FollowPointer : DragAction::None;
    if (drag.handedOver) return DragAction::None;
    const DragEvent handsOver =
        drag.handOver == HandOver::AtPress ? DragEvent::Press : DragEvent::Move;
    return event == handsOver ? DragAction::SystemMove : DragAction::None;
}

}  // namespace quotelark
