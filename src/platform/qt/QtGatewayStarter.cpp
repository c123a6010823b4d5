// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtGatewayStarter.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include "common/ProgramFiles.h"
#include "platform/qt/ExecutableSuffix.h"

namespace quotelark {

namespace {

// A connection on loopback is accepted or refused at once; the limit only guards against a
// listener whose queue is full.
constexpr int kProbeMilliseconds = 1000;
// Stop can spend this twice, once after closing the input and once after the kill, so it blocks
// for up to 2000 + 2000 = 4000 ms.
constexpr int kEndMilliseconds = 2000;

}  // namespace

QtGatewayStarter::QtGatewayStarter(std::string programFolder, std::chrono::milliseconds wait)
    : programFolder_(std::move(programFolder)), wait_(wait) {}

QtGatewayStarter::~QtGatewayStarter() { Stop(); }

// Closing the write channel gives the gateway the end of its input, its signal to finish; the kill
// is for one that does not react. Afterwards gateway_ is null, so a second call does nothing.
void QtGatewayStarter::Stop() {
    if (!gateway_) return;
    if (gateway_->state() != QProcess::NotRunning) {
        gateway_->closeWriteChannel();
        if (!gateway_->waitForFinished(kEndMilliseconds)) {
            gateway_->kill();
            gateway_->waitForFinished(kEndMilliseconds);
        }
    }
    gateway_.reset();
}

bool QtGatewayStarter::Listening(const std::string& host, int port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QString::fromStdString(host)), static_cast<quint16>(port));
    const bool connected = socket.waitForConnected(kProbeMilliseconds);
    socket.abort();
    return connected;
}

// Blocks until the gateway prints a line, ends, fails to start or runs out of time. The wait is a
// nested event loop, so other handlers of this thread can run before it returns.
GatewayStart QtGatewayStarter::Start(int port, GatewayMode mode) {
    const QString program =
        QDir(QString::fromStdString(programFolder_))
            .filePath(QLatin1String(kGatewayProgram) + QLatin1String(kExecutableSuffix));
    // This check comes before Stop, so a missing program leaves an earlier gateway running.
    if (!QFileInfo(program).isExecutable()) {
        return {false, "no program " + program.toStdString()};
    }
    // One that this program started before and that no longer answers goes first.
    Stop();

    gateway_ = std::make_unique<QProcess>();
    QProcess& gateway = *gateway_;
    gateway.setProgram(program);
    QStringList arguments{"--port", QString::number(port), "--end-with-stdin"};
    if (mode == GatewayMode::Live) arguments.prepend("--live");
    gateway.setArguments(arguments);
    // Its log joins the program's; its first line of output, the port, says that it listens
    // (it prints nothing more there).
    gateway.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    QEventLoop loop;
    QObject::connect(&gateway, &QProcess::finished, &loop, &QEventLoop::quit);
    // A process that fails to start emits no finished signal, so this error has to end the wait
    // itself; a crash emits finished too.
    QObject::connect(&gateway, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    bool listening = false;
    QByteArray firstLine;
    QObject::connect(&gateway, &QProcess::readyReadStandardOutput, &loop, [&] {
        // Output can arrive in pieces, say "80" and then "80\n", so it is gathered until a line
        // end shows up.
        firstLine += gateway.readAllStandardOutput();
        if (firstLine.contains('\n')) {
            listening = true;
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    gateway.start();
    // A start that fails at once has already sent its signal, and quitting a loop that is not yet
    // running has no effect; entering it now would wait with nothing left to end it.
    if (gateway.state() != QProcess::NotRunning) {
        deadline.start(wait_);
        loop.exec();
        deadline.stop();
    }
    if (listening && gateway.state() == QProcess::Running) return {true, {}};

    GatewayStart failed;
    const std::string place = "127.0.0.1:" + std::to_string(port);
    // Asked first because a process that never started is NotRunning as well, and would otherwise
    // be reported with a meaningless exit status.
    if (gateway.error() == QProcess::FailedToStart) {
        failed.reason =
            "cannot run " + program.toStdString() + ": " + gateway.errorString().toStdString();
    } else if (gateway.state() == QProcess::NotRunning) {
        failed.reason = program.toStdString() + " ended at once (exit status " +
                        std::to_string(gateway.exitCode()) + "); is " + place +
                        " held by another program?";
    } else if (listening) {
        failed.reason = program.toStdString() + " ended as it began to listen";
    } else {
        failed.reason = program.toStdString() + " did not listen on " + place + " within " +
                        std::to_string(wait_.count()) + " ms";
    }
    // Stop can bring more signals from the process, so the handlers tied to this loop are cut off
    // first. The reason is already composed, as Stop destroys the process object.
    gateway.disconnect(&loop);
    Stop();
    return failed;
}

}  // namespace quotelark
