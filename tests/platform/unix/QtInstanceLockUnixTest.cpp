// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance lock as a lock file: where it lies, what a crash leaves behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <memory>

#include "platform/qt/QtInstanceLock.h"
#include "platform/qt/QtProcess.h"

namespace quotelark {
namespace {

// Runs the instance lock against real files and real processes. The fixture gives each of its
// tests a folder of its own; a test asks a lock whether another instance runs, then looks on the
// disk for the lock file. A crash and an immediate end are played in child processes, whose traces
// on the disk the test can still inspect. The last test stands outside the fixture, because it
// builds a lock without a path.
class QtInstanceLockFileTest : public testing::Test {
  protected:
    // Declared before path, which is built from it: members are initialised in the order of
    // declaration.
    QTemporaryDir dir;
    std::string path = (dir.path() + "/quotelark.lock").toStdString();
    bool FileThere() const { return QFile::exists(QString::fromStdString(path)); }
};

TEST_F(QtInstanceLockFileTest, TheLockIsAFileWhileItIsHeld) {
    auto first = std::make_unique<QtInstanceLock>(path);
    EXPECT_FALSE(first->AnotherInstanceRunning());
    EXPECT_TRUE(FileThere());
    first.reset();
    EXPECT_FALSE(FileThere());
}

// A crashed instance leaves its lock file behind; its process is gone, so it does not count.
TEST_F(QtInstanceLockFileTest, LockFileLeftByADeadProcessDoesNotBlock) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* lock = new QLockFile(QString::fromStdString(path));
        lock->setStaleLockTime(0);
        ::_exit(lock->tryLock(0) ? 0 : 1);  // ends without unlocking, as a crash would
    }
    int status = 0;
    // Reaping the child matters: until then it is a zombie whose process id still exists, and the
    // lock would seem to have a living owner.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child took the lock";
    ASSERT_TRUE(FileThere()) << "the lock file was left behind";

    QtInstanceLock next(path);
    EXPECT_FALSE(next.AnotherInstanceRunning());
    QtInstanceLock another(path);
    EXPECT_TRUE(another.AnotherInstanceRunning()) << "the new instance holds the lock now";
}

// The end at once takes the lock file along; a second instance's end leaves the first's.
TEST_F(QtInstanceLockFileTest, EndAtOnceTakesOnlyItsOwnLockFileAlong) {
    // The block runs in a child process that must exit with 0; 3 marks a setup that went wrong.
    EXPECT_EXIT(
        {
            QtInstanceLock lock(path);
            if (lock.AnotherInstanceRunning() || !FileThere()) ::_exit(3);
            QtProcess([&lock] { lock.Release(); }).EndNow();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(FileThere());

    QtInstanceLock first(path);
    ASSERT_FALSE(first.AnotherInstanceRunning());
    EXPECT_EXIT(
        {
            QtInstanceLock second(path);
            if (!second.AnotherInstanceRunning()) ::_exit(3);
            QtProcess([&second] { second.Release(); }).EndNow();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(FileThere());
}

TEST_F(QtInstanceLockFileTest, LockThatCannotBeMadeLetsTheProgramRun) {
    QtInstanceLock lock((dir.path() + "/missing/folder/quotelark.lock").toStdString());
    EXPECT_FALSE(lock.AnotherInstanceRunning());
}

TEST(QtInstanceLockDefaultTest, LockFileLiesInTheUsersRuntimeFolder) {
    QTemporaryDir runtime;
    // An unset variable and an empty one both read as empty, so whether it was set is kept apart.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QtInstanceLock lock;
    // Restored before the check, so the path must have been settled when the lock was built.
    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(lock.LockFilePath(), (runtime.path() + "/quotelark.lock").toStdString());
}

}  // namespace
}  // namespace quotelark
