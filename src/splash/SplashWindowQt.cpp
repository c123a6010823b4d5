#include "splash/SplashWindowQt.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>

#include "splash/SplashRules.h"

namespace quotelark {

namespace {
constexpr int kCheckMs = 50;  // how often the timed wait looks at the clock
}

void SplashWindowQt::ShowModal() {
    frmSplash splash(services_);
    splash.show();
    splash.repaint();
    QEventLoop loop;
    QTimer wake;
    wake.start(kCheckMs);
    RunTimedWait(services_.clock, services_.state.SplashSeconds,
                 [&loop] { loop.processEvents(QEventLoop::WaitForMoreEvents); });
    splash.hide();
}

void SplashWindowQt::ShowModeless() {
    auto* splash = new frmSplash(services_);
    splash->show();
    splash->repaint();
    auto deadline =
        std::make_shared<SplashDeadline>(services_.clock, services_.state.SplashSeconds);
    auto* check = new QTimer(splash);
    QObject::connect(check, &QTimer::timeout, splash, [splash, deadline] {
        if (deadline->Passed()) splash->deleteLater();
    });
    QObject::connect(splash, &frmSplash::ClickedAway, splash, [splash] { splash->deleteLater(); });
    check->start(kCheckMs);
}

}  // namespace quotelark
