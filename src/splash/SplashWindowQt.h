#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "common/ProgramFiles.h"
#include "platform/Windows.h"
#include "splash/frmSplash.h"

class QProcess;

namespace quotelark {

// The splash window's timed wait on this thread, in the window's own process or in the
// program's: pending events run until the deadline, fixed now, has passed, or until `ended`
// (when given) says so.
void WaitOutSplash(Clock& clock, std::int16_t seconds, const std::function<bool()>& ended = {});

// The splash at start-up (modal: returns when its time is up, even when it was clicked away
// earlier) and the About window (modeless: closes itself when its time is up).
//
// Given the helper program (quotelark-splash beside the program), the window runs in a process
// of its own: the text, font and picture code that draws it is then never kept in the memory of
// the program, which sits in the tray all day. Without the helper, or when it cannot be started,
// the window opens in this process.
class SplashWindowQt : public SplashWindow {
  public:
    explicit SplashWindowQt(SplashServices services, std::string helperProgram = {})
        : services_(std::move(services)), helperProgram_(std::move(helperProgram)) {}
    void ShowModal() override;
    void ShowModeless() override;

  private:
    QProcess* StartHelper();
    int HelperLimitMs() const;

    SplashServices services_;
    std::string helperProgram_;
};

}  // namespace quotelark
