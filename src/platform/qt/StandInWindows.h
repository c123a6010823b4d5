#pragma once
// Placeholders for the windows until the real ones are wired in: each returns at once.
#include "app/Windows.h"

namespace quotelark {

class StandInSettingsEditor : public SettingsEditorWindow {
  public:
    void ShowModal(bool /*ownedByMainController*/) override {}
};

class StandInSplash : public SplashWindow {
  public:
    void ShowModal() override {}
    void ShowModeless() override {}
};

class StandInChartWindow : public ChartWindow {
  public:
    void Show() override {}
};

}  // namespace quotelark
