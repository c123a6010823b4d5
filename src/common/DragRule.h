#pragma once

namespace quotelark {

// The drag rule of the borderless windows (the chart window, the editor, the splash): while
// exactly the left button is held, each pointer move drags the window.
enum MouseButtonState : int { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
inline bool DragsWindow(int buttonState) { return buttonState == kLeftButton; }

}  // namespace quotelark
