// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quotelark {

// Desktop notifications: a short message that reaches the user while they are not looking at
// the tray. index is the share the message is about; the platform may tie the message to that
// share's tray icon, but never changes the icon's picture or tip. Failures are not reported:
// on a desktop without a notification service nothing is shown.
class Notifier {
  public:
    virtual ~Notifier() = default;
    virtual void Notify(int index, const std::string& title, const std::string& text) = 0;
};

}  // namespace quotelark
