// The single-instance lock on a real lock file.
#include <gtest/gtest.h>

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/qt/QtInstanceLock.h"
#include "platform/qt/QtProcess.h"

namespace quotelark {
namespace {

class QtInstanceLockTest : public testing::Test {
  protected:
    QTemporaryDir dir;
    std::string path = (dir.path() + "/quotelark.lock").toStdString();
};

TEST_F(QtInstanceLockTest, SecondLockSeesTheFirstUntilItIsGone) {
    auto first = std::make_unique<QtInstanceLock>(path);
    EXPECT_FALSE(first->AnotherInstanceRunning());
    EXPECT_FALSE(first->AnotherInstanceRunning()) << "asking again does not find itself";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));

    QtInstanceLock second(path);
    EXPECT_TRUE(second.AnotherInstanceRunning());
    EXPECT_TRUE(first->AnotherInstanceRunning() == false);

    first.reset();
    QtInstanceLock third(path);
    EXPECT_FALSE(third.AnotherInstanceRunning());
}

// A crashed instance leaves its lock file behind; its process is gone, so it does not count.
TEST_F(QtInstanceLockTest, LockLeftByADeadProcessDoesNotBlock) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* lock = new QLockFile(QString::fromStdString(path));
        lock->setStaleLockTime(0);
        ::_exit(lock->tryLock(0) ? 0 : 1);  // ends without unlocking, as a crash would
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child took the lock";
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path))) << "the lock file was left behind";

    QtInstanceLock next(path);
    EXPECT_FALSE(next.AnotherInstanceRunning());
    QtInstanceLock another(path);
    EXPECT_TRUE(another.AnotherInstanceRunning()) << "the new instance holds the lock now";
}

// The program ends at once (Exit, a signal) without destructors; the lock is let go on the way,
// so no lock file is left behind.
TEST_F(QtInstanceLockTest, EndAtOnceTakesTheLockFileAlong) {
    EXPECT_EXIT(
        {
            QtInstanceLock lock(path);
            if (lock.AnotherInstanceRunning() || !QFile::exists(QString::fromStdString(path))) {
                ::_exit(3);
            }
            QtProcess([&lock] { lock.Release(); }).EndNow();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

// A second instance that ends at once, because the first runs, leaves the first's lock alone.
TEST_F(QtInstanceLockTest, SecondInstanceEndingAtOnceLeavesTheFirstsLock) {
    QtInstanceLock first(path);
    ASSERT_FALSE(first.AnotherInstanceRunning());
    EXPECT_EXIT(
        {
            QtInstanceLock second(path);
            if (!second.AnotherInstanceRunning()) ::_exit(3);
            QtProcess([&second] { second.Release(); }).EndNow();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    EXPECT_TRUE(QtInstanceLock(path).AnotherInstanceRunning());
}

TEST_F(QtInstanceLockTest, LockThatCannotBeMadeLetsTheProgramRun) {
    QtInstanceLock lock((dir.path() + "/missing/folder/quotelark.lock").toStdString());
    EXPECT_FALSE(lock.AnotherInstanceRunning());
}

TEST(QtInstanceLockDefaultTest, LockFileLiesInTheUsersRuntimeFolder) {
    QTemporaryDir runtime;
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QtInstanceLock lock;
    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(lock.LockFilePath(), (runtime.path() + "/quotelark.lock").toStdString());
}

}  // namespace
}  // namespace quotelark
