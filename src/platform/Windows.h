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

// The windows that the application core opens. Each is created and loaded when shown.

class SettingsEditorWindow {
  public:
    virtual ~SettingsEditorWindow() = default;
    // Returns when the editor has closed. ownedByMainController: opened from the main
    // controller (menu or load), not at start-up.
    virtual void ShowModal(bool ownedByMainController) = 0;
};

class SplashWindow {
  public:
    virtual ~SplashWindow() = default;
    // Start-up: returns when the timed wait has ended.
    virtual void ShowModal() = 0;
    // About: returns once the window has been loaded and shown.
    virtual void ShowModeless() = 0;
};

class ChartWindow {
  public:
    virtual ~ChartWindow() = default;
    // The Graph command: shows the chart window, or brings it forward when it is open.
    virtual void Show() = 0;
};

// The main controller as start-up sees it: showing it runs its load.
class MainForm {
  public:
    virtual ~MainForm() = default;
    virtual void Show() = 0;
};

}  // namespace quotelark
