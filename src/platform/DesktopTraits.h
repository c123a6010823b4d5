// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quotelark {

// What the system's answer to "where is the pointer on the screen" is worth.
enum class PointerTruth {
    // X11: where the pointer is.
    Always,
    // XWayland: where the X server last saw it. While the pointer is over windows of the X
    // server (the program's among them) that is where it is; over other programs' windows the
    // X server keeps the last place it saw, often just inside the edge the pointer left by.
    LastSeen,
    // Wayland itself: no place on the screen is given.
    Never,
};

// What the desktop lets the program do with its own windows. The defaults are an X11 session's.
struct WindowTraits {
    // The program places its windows itself (X11). In a Wayland session, natively or through
    // XWayland, the compositor places every window and ignores a program's own moves.
    bool placesWindows = true;
    // A drag on a window's handle is handed to the system's move (a Wayland session): the
    // program cannot move its window there.
    bool systemMove = false;
    // What the pointer's place on the screen tells.
    PointerTruth pointerPlace = PointerTruth::Always;
};

}  // namespace quotelark
