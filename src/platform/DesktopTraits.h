#pragma once

namespace quotelark {

// What the desktop lets the program do with its own windows. The defaults are an X11 session's.
struct WindowTraits {
    // The program places its windows itself (X11). In a Wayland session, natively or through
    // XWayland, the compositor places every window and ignores a program's own moves.
    bool placesWindows = true;
    // A drag on a window's handle is handed to the system's move (a Wayland session): the
    // program cannot move its window there.
    bool systemMove = false;
};

}  // namespace quotelark
