// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance lock, on every system: a lock held by a living process blocks, a lock
// whose process has ended does not. The place is a lock file on Unix, a mutex name on Windows.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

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

    QtInstanceLock second(path);
    EXPECT_TRUE(second.AnotherInstanceRunning());
    EXPECT_TRUE(first->AnotherInstanceRunning() == false);

    first.reset();
    QtInstanceLock third(path);
    EXPECT_FALSE(third.AnotherInstanceRunning());
}

// A crashed instance lets go of nothing itself; its process is gone, so its lock does not count.
TEST_F(QtInstanceLockTest, LockOfAProcessThatDiedDoesNotBlock) {
    EXPECT_EXIT(
        {
            auto* lock = new QtInstanceLock(path);  // never released, as in a crash
            std::_Exit(lock->AnotherInstanceRunning() ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");

    QtInstanceLock next(path);
    EXPECT_FALSE(next.AnotherInstanceRunning());
    QtInstanceLock another(path);
    EXPECT_TRUE(another.AnotherInstanceRunning()) << "the new instance holds the lock now";
}

// The program ends at once (Exit, a signal) without destructors; the lock is let go on the way.
TEST_F(QtInstanceLockTest, EndAtOnceLetsGoOfTheLock) {
    EXPECT_EXIT(
        {
            QtInstanceLock lock(path);
            if (lock.AnotherInstanceRunning()) std::_Exit(3);
            QtProcess([&lock] { lock.Release(); }).EndNow();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(QtInstanceLock(path).AnotherInstanceRunning());
}

// A second instance that ends at once, because the first runs, leaves the first's lock alone.
TEST_F(QtInstanceLockTest, SecondInstanceEndingAtOnceLeavesTheFirstsLock) {
    QtInstanceLock first(path);
    ASSERT_FALSE(first.AnotherInstanceRunning());
    EXPECT_EXIT(
        {
            QtInstanceLock second(path);
            if (!second.AnotherInstanceRunning()) std::_Exit(3);
            QtProcess([&second] { second.Release(); }).EndNow();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(QtInstanceLock(path).AnotherInstanceRunning());
}

}  // namespace
}  // namespace quotelark
