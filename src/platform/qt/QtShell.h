// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QUrl>
#include <functional>

#include "platform/Shell.h"

namespace quotelark {

// Opens web addresses in the desktop's browser. Only http and https addresses are ever opened;
// a bare host name ("example.org") is opened as "http://example.org".
class QtShell : public Shell {
  public:
    using Opener = std::function<bool(const QUrl&)>;
    QtShell();
    explicit QtShell(Opener opener);
    void OpenAddress(const std::string& address) override;

  private:
    Opener opener_;
};

// The address the browser is given; an invalid QUrl when the address is not to be opened.
QUrl BrowserAddress(const std::string& address);

}  // namespace quotelark
