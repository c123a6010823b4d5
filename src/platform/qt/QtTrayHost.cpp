#include "platform/qt/QtTrayHost.h"

#include "common/ProgramFiles.h"

#include <QAction>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <utility>

#include "platform/qt/QtDiagnostics.h"
#include "platform/qt/TrayMenu.h"

namespace quotelark {

namespace {

constexpr int kPollMs = 200;

QIcon TransparentPicture() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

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
    : programFolder_(std::move(programFolder)), graceMs_(graceMs) {}

QtTrayHost::~QtTrayHost() {
    published_.reset();
    for (auto& icon : icons_)
        if (icon) icon->hide();
}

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
    // Where the desktop's panel shows items of the freedesktop kind, the program publishes its
    // own, with the menu and the label that Qt's tray icon does not publish.
    published_ = PublishTray({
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
    });
    if (published_) qCInfo(lcTray) << "the icons are published as StatusNotifierItems";
    return true;
}

PictureHandle QtTrayHost::ProgramPicture() {
    if (programPicture_ == kNoPicture) {
        QIcon icon = ReadIconFile(programFolder_ + kProgramIcon);
        pictures_.push_back(icon.isNull() ? DrawnProgramPicture() : icon);
        programPicture_ = static_cast<PictureHandle>(pictures_.size());
    }
    return programPicture_;
}

QIcon QtTrayHost::ReadIconFile(const std::string& path) const {
    QImageReader reader(QString::fromStdString(path));
    QIcon icon;
    if (!reader.canRead()) return icon;
    // An icon file holds one picture per size; keep them all.
    do {
        QImage image = reader.read();
        if (image.isNull()) break;
        icon.addPixmap(QPixmap::fromImage(image));
    } while (reader.jumpToNextImage());
    return icon;
}

PictureHandle QtTrayHost::Remember(const std::string& path, const QIcon& icon) {
    auto found = handles_.find(path);
    if (found != handles_.end()) {
        pictures_[found->second - 1] = icon;
        return found->second;
    }
    pictures_.push_back(icon);
    PictureHandle handle = static_cast<PictureHandle>(pictures_.size());
    handles_[path] = handle;
    return handle;
}

PictureHandle QtTrayHost::LoadPicture(const std::string& path) {
    // Read afresh each time, so a file that has gone or gone bad is noticed; the handle of a
    // path stays the same, so repeated loads do not pile up pictures.
    QIcon icon = ReadIconFile(path);
    if (icon.isNull()) {
        qCWarning(lcTray).noquote() << QStringLiteral("icon picture %1 is missing or not a picture")
                                           .arg(QString::fromStdString(path));
        return kNoPicture;
    }
    return Remember(path, icon);
}

QIcon QtTrayHost::Picture(PictureHandle handle) const {
    if (handle == kNoPicture || handle > pictures_.size()) return TransparentPicture();
    return pictures_[handle - 1];
}

QSystemTrayIcon* QtTrayHost::Icon(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= icons_.size()) return nullptr;
    return icons_[static_cast<std::size_t>(index)].get();
}

TrayMouse QtTrayHost::MouseFor(QSystemTrayIcon::ActivationReason reason) {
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

void QtTrayHost::AddIcon(int index, PictureHandle picture, const std::string& tip) {
    if (index < 0) return;
    if (published_) {
        published_->Add(index, Picture(picture), QString::fromStdString(tip));
        return;
    }
    const auto slot = static_cast<std::size_t>(index);
    if (slot >= icons_.size()) icons_.resize(slot + 1);
    if (!icons_[slot]) {
        icons_[slot] = std::make_unique<QSystemTrayIcon>();
        // The desktop reports an activation by a D-Bus call that waits for its answer until
        // this handler returns, while the menu and its command can take long (a modal editor, a
        // refresh of up to 45 seconds). So the event is handed on from the event loop, after
        // the call has been answered; the sink is the one set at that time.
        QSystemTrayIcon* icon = icons_[slot].get();
        QObject::connect(icon, &QSystemTrayIcon::activated, icon,
                         [this, index, icon](QSystemTrayIcon::ActivationReason reason) {
                             QTimer::singleShot(0, icon, [this, index, reason] {
                                 if (sink_) sink_->OnTrayMouse(index, MouseFor(reason));
                             });
                         });
    }
    QSystemTrayIcon& icon = *icons_[slot];
    icon.setIcon(Picture(picture));
    icon.setToolTip(QString::fromStdString(tip));
    icon.show();
}

void QtTrayHost::ModifyIcon(int index, PictureHandle picture, const std::string& tip) {
    if (published_) {
        published_->Modify(index, Picture(picture), QString::fromStdString(tip));
        return;
    }
    QSystemTrayIcon* icon = Icon(index);
    if (!icon || !icon->isVisible()) return;  // like the desktop: only an added icon changes
    icon->setIcon(Picture(picture));
    icon->setToolTip(QString::fromStdString(tip));
    qCDebug(lcTray).noquote() << QStringLiteral("icon %1: %2").arg(index).arg(icon->toolTip());
}

void QtTrayHost::DeleteIcon(int index) {
    if (published_) {
        published_->Delete(index);
        return;
    }
    if (QSystemTrayIcon* icon = Icon(index)) {
        icon->hide();
        qCDebug(lcTray).noquote() << QStringLiteral("icon %1 removed").arg(index);
    }
}

void QtTrayHost::SetLabel(int index, const std::string& label) {
    // Qt's tray icon has no label: only a published icon shows one.
    if (published_) published_->SetLabel(index, QString::fromStdString(label));
}

void QtTrayHost::SetEventSink(TrayEvents* sink) { sink_ = sink; }

void QtTrayHost::MenuStateChanged() {
    // The menu the program draws opens only when the commands can run; a published one is
    // read by the desktop at any time.
    if (published_) published_->MenuStateChanged();
}

void QtTrayHost::BringToForeground() { foregroundWanted_ = true; }

QMenu& QtTrayHost::Menu() {
    if (!menu_) {
        menu_ = std::make_unique<LeftButtonMenu>();
        menu_->setObjectName("mnuPopup");
        menu_->setTitle("Menu");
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
        QTimer::singleShot(0, &menu, [&menu] {
            menu.raise();
            menu.activateWindow();
        });
    }
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen) return MenuCommand::None;
    return static_cast<MenuCommand>(chosen->data().toInt());
}

QIcon QtTrayHost::DrawnProgramPicture() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(24, 72, 140));
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    painter.setPen(QPen(QColor(255, 214, 64), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF rising[] = {{6, 23}, {12, 16}, {18, 19}, {26, 8}};
    painter.drawPolyline(rising, 4);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace quotelark
