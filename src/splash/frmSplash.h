// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFrame>
#include <QLabel>
#include <QWidget>
#include <string>

#include "common/SharedState.h"
#include "platform/Clock.h"
#include "platform/DesktopTraits.h"
#include "platform/Shell.h"

namespace quotelark {

// What the splash window needs from the rest of the program.
struct SplashServices {
    SharedState& state;
    Clock& clock;
    Shell& shell;
    std::string picturePath;        // "splash.jpg" in the program folder
    std::string updateSiteAddress;  // opened by a click on the message line
    WindowTraits windows{};         // what the desktop lets the program do with its windows
};

// The splash and About window: the program's picture, its version and one message line.
// A click on the picture or the background closes it; a click on the message line opens the
// program's web site. Dragged by its bare margins.
class frmSplash : public QWidget {
    Q_OBJECT
  public:
    explicit frmSplash(SplashServices services, QWidget* parent = nullptr);

    QFrame* Shape1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;

  signals:
    void ClickedAway();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void CloseNow();
    SplashServices services_;
};

}  // namespace quotelark
