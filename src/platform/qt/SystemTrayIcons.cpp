// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SystemTrayIcons.h"

#include <QTimer>
#include <QVariant>
#include <utility>

#include "platform/qt/DesktopNotifications.h"
#include "platform/qt/QtDiagnostics.h"

namespace quotelark {

namespace {
// The cacheKey of the picture an icon shows, kept on the icon itself.
constexpr const char* kPictureKey = "quotelarkPictureKey";
}  // namespace

SystemTrayIcons::SystemTrayIcons(TrayBackendEvents events) : events_(std::move(events)) {}

SystemTrayIcons::~SystemTrayIcons() {
    for (auto& [index, icon] : icons_) icon->hide();
}

QSystemTrayIcon* SystemTrayIcons::Icon(int index) const {
    auto found = icons_.find(index);
    return found == icons_.end() ? nullptr : found->second.get();
}

TrayMouse SystemTrayIcons::MouseFor(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Context:
            return TrayMouse::RightUp;
        case QSystemTrayIcon::Trigger:
            return TrayMouse::LeftUp;
        case QSystemTrayIcon::DoubleClick:
            return TrayMouse::LeftDoubleClick;
        case QSystemTrayIcon::MiddleClick:
            return TrayMouse::MiddleUp;
        case QSystemTrayIcon::Unknown:
            break;
    }
    return TrayMouse::Moved;
}

void SystemTrayIcons::Show(QSystemTrayIcon& icon, const QIcon& picture, const QString& tip) {
    const QVariant key = QVariant::fromValue(picture.cacheKey());
    if (icon.property(kPictureKey) != key) {
        icon.setIcon(picture);
        icon.setProperty(kPictureKey, key);
    }
    if (icon.toolTip() != tip) icon.setToolTip(tip);
}

void SystemTrayIcons::Add(int index, const QIcon& picture, const QString& tip) {
    if (index < 0) return;
    std::unique_ptr<QSystemTrayIcon>& slot = icons_[index];
    if (!slot) {
        slot = std::make_unique<QSystemTrayIcon>();
        // The desktop reports an activation by a D-Bus call that waits for its answer until
        // this handler returns, while the menu and its command can take long (a modal editor, a
        // refresh of up to 45 seconds). So the event is handed on from the event loop, after
        // the call has been answered.
        QSystemTrayIcon* icon = slot.get();
        QObject::connect(icon, &QSystemTrayIcon::activated, icon,
                         [this, index, icon](QSystemTrayIcon::ActivationReason reason) {
                             QTimer::singleShot(0, icon, [this, index, reason] {
                                 if (events_.mouse) events_.mouse(index, MouseFor(reason));
                             });
                         });
    }
    Show(*slot, picture, tip);
    slot->show();
}

void SystemTrayIcons::Modify(int index, const QIcon& picture, const QString& tip) {
    QSystemTrayIcon* icon = Icon(index);
    if (!icon || !icon->isVisible()) return;  // like the desktop: only an added icon changes
    Show(*icon, picture, tip);
    qCDebug(lcTray).noquote() << QStringLiteral("icon %1: %2").arg(index).arg(tip);
}

void SystemTrayIcons::Delete(int index) {
    if (QSystemTrayIcon* icon = Icon(index)) {
        icon->hide();
        qCDebug(lcTray).noquote() << QStringLiteral("icon %1 removed").arg(index);
    }
}

void SystemTrayIcons::Notify(int index, const QString& title, const QString& text) {
    if (NotifyDesktop(title, text)) return;
    QSystemTrayIcon* icon = Icon(index);
    if (!icon || !icon->isVisible() || !QSystemTrayIcon::supportsMessages()) return;
    constexpr int kShownMs = 10000;
    icon->showMessage(title, text, QSystemTrayIcon::Information, kShownMs);
}

}  // namespace quotelark
