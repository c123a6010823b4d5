// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/ProgramFiles.h"
#include "platform/WindowInterfaces.h"
#include "splash/SplashRules.h"
#include "splash/frmSplash.h"

class QProcess;
class QTimer;

namespace quotelark {

// The splash window's timed wait on this thread, in the window's own process or in the
// program's: pending events run until the deadline, fixed now, has passed, or until `ended`
// (when given) says so.
void WaitOutSplash(Clock& clock, std::int16_t seconds, const std::function<bool()>& ended = {});
void WaitOutSplash(SplashDeadline& deadline, const std::function<bool()>& ended = {});

// What the program writes to the splash process when About is chosen while its window shows:
// the window comes forward with a fresh deadline.
inline constexpr const char* kSplashAgain = "again\n";

// The splash at start-up (modal: returns when its time is up, even when it was clicked away
// earlier) and the About window (modeless: closes itself when its time is up).
//
// Given the helper program (quotelark-splash beside the program), the window runs in a process
// of its own: the text, font and picture code that draws it is then never kept in the memory of
// the program, which sits in the tray all day. Without the helper, or when it cannot be started,
// the window opens in this process.
//
// There is one About window at most: About chosen while it shows (or while its process still
// waits out its time after a click took the window away) brings it forward with a fresh deadline.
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
    // The About window now showing, in its own process or in this one, with its deadline.
    QPointer<QProcess> aboutHelper_;
    QPointer<QTimer> aboutLimit_;
    QPointer<frmSplash> aboutWindow_;
    std::shared_ptr<SplashDeadline> aboutDeadline_;
};

}  // namespace quotelark
