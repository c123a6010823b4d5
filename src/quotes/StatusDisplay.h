#pragma once
#include <optional>
#include <string>

#include "quotes/QuotePage.h"

namespace quotelark {

// How a share update shows its progress and outcome: the shared status picture and the tip
// of the share's tray icon. LoadStatusIcon takes an icon file of the program folder into the
// status picture (a file that cannot be loaded keeps the previous picture); SetTrayStatus
// gives the share's icon the tip and whatever picture the status picture holds now.
class StatusDisplay {
  public:
    virtual ~StatusDisplay() = default;
    virtual void LoadStatusIcon(const std::string& name) = 0;
    virtual void SetTrayStatus(int index, const std::string& text) = 0;
    // The day's move of the share, for the price tip that follows (nothing: none known). It
    // never changes the tip; a display may show it beside it.
    virtual void SetDayMove(int /*index*/, const std::optional<DayMove>& /*move*/) {}
};

}  // namespace quotelark
