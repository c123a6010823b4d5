// SPDX-License-Identifier: GPL-3.0-or-later
#include "splash/SplashWindowQt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "splash/SplashRules.h"
#include "widgets/Transience.h"

namespace quotelark {

namespace {
constexpr int kCheckMs = 50;  // how often the timed wait looks at the clock
// How much longer than its own seconds a splash process may take before it is ended.
constexpr int kHelperGraceMs = 30000;
// How long the window's process may take to start; past that the window opens in the program.
constexpr int kHelperStartMs = 5000;
}  // namespace

void WaitOutSplash(Clock& clock, std::int16_t seconds, const std::function<bool()>& ended) {
    QEventLoop loop;
    QTimer wake;
    wake.start(kCheckMs);
    RunTimedWait(
        clock, seconds, [&loop] { loop.processEvents(QEventLoop::WaitForMoreEvents); }, ended);
}

void WaitOutSplash(SplashDeadline& deadline, const std::function<bool()>& ended) {
    QEventLoop loop;
    QTimer wake;
    wake.start(kCheckMs);
    RunTimedWait(
        deadline, [&loop] { loop.processEvents(QEventLoop::WaitForMoreEvents); }, ended);
}

QProcess* SplashWindowQt::StartHelper() {
    if (helperProgram_.empty()) return nullptr;
    auto* helper = new QProcess(QCoreApplication::instance());
    // Its output goes where the program's goes; its input is a pipe from the program (About
    // chosen again while the window shows).
    helper->setProcessChannelMode(QProcess::ForwardedChannels);
    // Each value is one argument of its own; no shell ever sees them.
    helper->start(QString::fromLocal8Bit(helperProgram_),
                  {QString::number(services_.state.SplashSeconds),
                   QString::fromLocal8Bit(services_.state.SplashText),
                   QString::fromLocal8Bit(services_.picturePath),
                   QString::fromLocal8Bit(services_.updateSiteAddress),
                   QString::number(QCoreApplication::applicationPid())});
    if (!helper->waitForStarted(kHelperStartMs)) {
        helper->kill();
        delete helper;
        return nullptr;
    }
    return helper;
}

int SplashWindowQt::HelperLimitMs() const {
    return std::max(0, static_cast<int>(services_.state.SplashSeconds)) * 1000 + kHelperGraceMs;
}

void SplashWindowQt::ShowModal() {
    if (QProcess* helper = StartHelper()) {
        // Pending events run while the window's process waits out its time.
        QEventLoop loop;
        QObject::connect(helper, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(HelperLimitMs());
        if (helper->state() != QProcess::NotRunning) loop.exec();
        delete helper;  // ends the process if it has outlived its limit
        return;
    }
    frmSplash splash(services_);
    ShowOnItsOwn(&splash);
    splash.repaint();
    WaitOutSplash(services_.clock, services_.state.SplashSeconds);
    splash.hide();
}

void SplashWindowQt::ShowModeless() {
    if (aboutHelper_ && aboutHelper_->state() == QProcess::Running) {
        aboutHelper_->write(kSplashAgain);
        if (aboutLimit_) aboutLimit_->start(HelperLimitMs());
        return;
    }
    if (aboutWindow_) {
        aboutDeadline_->Restart(services_.state.SplashSeconds);
        ShowOnItsOwn(aboutWindow_);
        aboutWindow_->raise();
        aboutWindow_->activateWindow();
        return;
    }
    if (QProcess* helper = StartHelper()) {
        aboutHelper_ = helper;
        QObject::connect(helper, &QProcess::finished, helper, &QObject::deleteLater);
        // The process is ended when it outlives its time by far; About again gives it more.
        auto* limit = new QTimer(helper);
        limit->setSingleShot(true);
        QObject::connect(limit, &QTimer::timeout, helper, [helper] { helper->kill(); });
        limit->start(HelperLimitMs());
        aboutLimit_ = limit;
        return;
    }
    auto* splash = new frmSplash(services_);
    aboutWindow_ = splash;
    ShowOnItsOwn(splash);
    splash->repaint();
    auto deadline =
        std::make_shared<SplashDeadline>(services_.clock, services_.state.SplashSeconds);
    aboutDeadline_ = deadline;
    auto* check = new QTimer(splash);
    QObject::connect(check, &QTimer::timeout, splash, [splash, deadline] {
        if (deadline->Passed()) splash->deleteLater();
    });
    QObject::connect(splash, &frmSplash::ClickedAway, splash, [splash] { splash->deleteLater(); });
    check->start(kCheckMs);
}

}  // namespace quotelark
