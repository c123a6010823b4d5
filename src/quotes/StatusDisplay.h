#pragma once
#include <string>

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
};

}  // namespace quotelark
