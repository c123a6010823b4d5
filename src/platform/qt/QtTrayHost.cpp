// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtTrayHost.h"

#include <QAction>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <utility>

#include "platform/qt/QtDiagnostics.h"
#include "platform/qt/SystemTrayIcons.h"
#include "platform/qt/TaskbarButton.h"
#include "platform/qt/TrayForeground.h"
#include "platform/qt/TrayMenu.h"

namespace quotelark {

namespace {

constexpr int kPollMs = 200;

// The pop-up menu's items react to the left mouse button only: a release of any other button
// over an item runs nothing, and the menu stays open.
class LeftButtonMenu : public QMenu {
  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton && actionAt(event->position().toPoint())) {
            event->accept();
            return;
        }
        QMenu::mouseReleaseEvent(event);
    }
};

}  // namespace

QtTrayHost::QtTrayHost(std::string programFolder, int graceMs)
    : programFolder_(programFolder), graceMs_(graceMs), pictures_(std::move(programFolder)) {}

// The back-end goes first: its icons leave the desktop while the menu still exists.
QtTrayHost::~QtTrayHost() { backend_.reset(); }

bool QtTrayHost::Available() {
    if (trayFound_) return true;
    QElapsedTimer waited;
    waited.start();
    while (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (waited.elapsed() >= graceMs_) {
            qCWarning(lcTray).noquote()
                << QStringLiteral("no notification area found within %1 ms").arg(graceMs_);
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(kPollMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    trayFound_ = true;
    Backend();
    return true;
}

TrayBackendEvents QtTrayHost::Events() {
    return {
        [this](int index, TrayMouse what) {
            if (sink_) sink_->OnTrayMouse(index, what);
        },
        [this](int index) {
            if (sink_) sink_->OnMenuOpening(index);
        },
        [this](int index, MenuCommand command) {
            if (sink_) sink_->OnMenuCommand(index, command);
        },
        [this] { return !sink_ || sink_->MenuCommandsEnabled(); },
    };
}

TrayBackend& QtTrayHost::Backend() {
    if (!backend_) {
        // Where the desktop's panel shows items of the freedesktop kind, the program publishes
        // its own, with the menu and the label that Qt's tray icon does not publish.
        backend_ = PublishTray(Events());
        published_ = backend_ != nullptr;
        if (published_) {
            qCInfo(lcTray) << "the icons are published as StatusNotifierItems";
        } else {
            backend_ = std::make_unique<SystemTrayIcons>(Events());
        }
    }
    return *backend_;
}

bool QtTrayHost::Published() {
    Backend();
    return published_;
}

PictureHandle QtTrayHost::ProgramPicture() { return pictures_.ProgramPicture(); }

PictureHandle QtTrayHost::LoadPicture(const std::string& path) { return pictures_.Load(path); }

void QtTrayHost::AddIcon(int index, PictureHandle picture, const std::string& tip) {
    if (index < 0) return;
    Backend().Add(index, Picture(picture), QString::fromStdString(tip));
}

void QtTrayHost::ModifyIcon(int index, PictureHandle picture, const std::string& tip) {
    Backend().Modify(index, Picture(picture), QString::fromStdString(tip));
}

void QtTrayHost::DeleteIcon(int index) { Backend().Delete(index); }

void QtTrayHost::SetLabel(int index, const std::string& label) {
    Backend().SetLabel(index, QString::fromStdString(label));
}

void QtTrayHost::SetSubtitle(int index, const std::string& text) {
    Backend().SetSubtitle(index, QString::fromStdString(text));
}

void QtTrayHost::SetEventSink(TrayEvents* sink) { sink_ = sink; }

// The menu the program draws opens only when the commands can run; a published one is read by
// the desktop at any time.
void QtTrayHost::MenuStateChanged() { Backend().MenuStateChanged(); }

void QtTrayHost::BringToForeground() { foregroundWanted_ = true; }

QMenu& QtTrayHost::Menu() {
    if (!menu_) {
        menu_ = std::make_unique<LeftButtonMenu>();
        menu_->setObjectName("mnuPopup");
        menu_->setTitle("Menu");
        KeepOffTaskbar(*menu_);
        for (const TrayMenuItem& item : kTrayMenuItems) {
            QAction* action = item.caption ? menu_->addAction(item.caption) : menu_->addSeparator();
            action->setObjectName(item.objectName);
            action->setData(static_cast<int>(item.command));
        }
    }
    return *menu_;
}

MenuCommand QtTrayHost::PopupMenuAtPointer() {
    QMenu& menu = Menu();
    if (foregroundWanted_) {
        foregroundWanted_ = false;
        BringMenuForward(menu);
    }
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen) return MenuCommand::None;
    return static_cast<MenuCommand>(chosen->data().toInt());
}

}  // namespace quotelark
