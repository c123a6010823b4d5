// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

#include "platform/qt/QtPaths.h"

namespace quotelark {

namespace {

std::string DefaultLockFilePath() {
    QString folder = RuntimeFolder();
    if (folder.isEmpty()) {
        // No runtime folder: the user's own application data folder is private to the user too.
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QDir().mkpath(folder);
    }
    return QFile::encodeName(folder + QStringLiteral("/quotelark.lock")).toStdString();
}

}  // namespace

struct QtInstanceLock::Held {
    explicit Held(const std::string& path)
        : file(QFile::decodeName(QByteArray::fromStdString(path))) {}
    QLockFile file;
};

QtInstanceLock::QtInstanceLock() : QtInstanceLock(DefaultLockFilePath()) {}

QtInstanceLock::QtInstanceLock(std::string place) : place_(std::move(place)) {}

QtInstanceLock::~QtInstanceLock() = default;

void QtInstanceLock::Release() {
    if (held_) held_->file.unlock();  // does nothing unless this instance holds the lock
}

bool QtInstanceLock::AnotherInstanceRunning() {
    if (held_ && held_->file.isLocked()) return false;  // this instance holds it already
    held_ = std::make_unique<Held>(place_);
    // A lock is stale only when its process is gone, never because of its age: a running
    // instance keeps its lock however long it runs.
    held_->file.setStaleLockTime(0);
    if (held_->file.tryLock(0)) return false;
    // Only a lock held by a living process means another instance. When the lock cannot be
    // made at all (no folder, no access), the program runs rather than refusing to start.
    return held_->file.error() == QLockFile::LockFailedError;
}

}  // namespace quotelark
