// SPDX-License-Identifier: GPL-3.0-or-later
// The instance lock and the temp folder on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <string>

#include "platform/qt/QtFileSystem.h"
#include "platform/qt/QtInstanceLock.h"

namespace quotelark {
namespace {

std::string UniqueName() {
    return "quotelark-test-" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
}

// One per user and session: the user's security id in the session's namespace.
TEST(QtInstanceLockWindowsTest, TheUsersLockIsAMutexNamedByTheUsersId) {
    QtInstanceLock lock;
    EXPECT_EQ(lock.LockFilePath().rfind("Local\\Quotelark-S-1-", 0), 0u) << lock.LockFilePath();
    EXPECT_EQ(lock.LockFilePath().find('\\', 6), std::string::npos);
}

// Whoever holds a handle on the mutex of that name is another instance, and only while it
// holds it: when its process ends the system closes the handle, whatever becomes of its id.
TEST(QtInstanceLockWindowsTest, AHandleOnTheMutexIsAnotherInstance) {
    const std::string name = "Local\\" + UniqueName();
    HANDLE other =
        ::CreateMutexW(nullptr, FALSE, QString::fromStdString(name).toStdWString().c_str());
    ASSERT_NE(other, nullptr);
    {
        QtInstanceLock lock(name);
        EXPECT_TRUE(lock.AnotherInstanceRunning());
    }
    ::CloseHandle(other);
    QtInstanceLock lock(name);
    EXPECT_FALSE(lock.AnotherInstanceRunning());
}

TEST(QtInstanceLockWindowsTest, APathBecomesANameOfTheSession) {
    const std::string unique = UniqueName();
    QtInstanceLock lock("C:\\Temp\\" + unique);
    EXPECT_EQ(lock.LockFilePath(), "Local\\C:/Temp/" + unique);
    EXPECT_FALSE(lock.AnotherInstanceRunning());
}

TEST(QtFileSystemWindowsTest, TempFolderLiesInTheUsersTempFolder) {
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    ASSERT_GT(length, 0u);
    QString expected = QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(length)));
    if (!expected.endsWith('/')) expected += '/';
    QtFileSystem files;
    const std::string folder = files.TempFolder();
    EXPECT_EQ(folder, (expected + "quotelark/").toStdString());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
}

}  // namespace
}  // namespace quotelark
