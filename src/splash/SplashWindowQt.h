#pragma once
#include "app/Windows.h"
#include "splash/frmSplash.h"

namespace quotelark {

// The splash at start-up (modal: returns when its time is up, even when it was clicked away
// earlier) and the About window (modeless: closes itself when its time is up).
class SplashWindowQt : public SplashWindow {
  public:
    explicit SplashWindowQt(SplashServices services) : services_(std::move(services)) {}
    void ShowModal() override;
    void ShowModeless() override;

  private:
    SplashServices services_;
};

}  // namespace quotelark
