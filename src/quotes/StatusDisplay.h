// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "quotes/ShareStatus.h"

namespace quotelark {

// How a share update shows its progress and outcome: the shared status picture and the tip of
// the share's tray icon. SetTrayStatus first takes the status's pictures into the status
// picture, in order (an icon file that cannot be loaded keeps the picture before it), then gives
// the share's icon the status's tip and whatever picture the status picture holds now.
class StatusDisplay {
  public:
    virtual ~StatusDisplay() = default;
    virtual void SetTrayStatus(int index, const ShareStatus& status) = 0;
};

}  // namespace quotelark
