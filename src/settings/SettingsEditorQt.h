// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/WindowInterfaces.h"
#include "settings/frmSettings.h"

namespace quotelark {

// The settings editor as the application core opens it: made, shown modally, gone when closed.
class SettingsEditorQt : public SettingsEditorWindow {
  public:
    explicit SettingsEditorQt(SettingsEditorServices services) : services_(std::move(services)) {}
    void ShowModal(bool ownedByMainController) override;

  private:
    SettingsEditorServices services_;
};

}  // namespace quotelark
