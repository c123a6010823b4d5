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

QtInstanceLock::QtInstanceLock() : QtInstanceLock(DefaultLockFilePath()) {}

QtInstanceLock::QtInstanceLock(std::string lockFilePath) : path_(std::move(lockFilePath)) {}

QtInstanceLock::~QtInstanceLock() = default;

void QtInstanceLock::Release() {
    if (lock_) lock_->unlock();  // does nothing unless this instance holds the lock
}

bool QtInstanceLock::AnotherInstanceRunning() {
    if (lock_ && lock_->isLocked()) return false;  // this instance holds it already
    lock_ = std::make_unique<QLockFile>(QFile::decodeName(QByteArray::fromStdString(path_)));
    // A lock is stale only when its process is gone, never because of its age: a running
    // instance keeps its lock however long it runs.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return false;
    // Only a lock held by a living process means another instance. When the lock cannot be
    // made at all (no folder, no access), the program runs rather than refusing to start.
    return lock_->error() == QLockFile::LockFailedError;
}

}  // namespace quotelark
