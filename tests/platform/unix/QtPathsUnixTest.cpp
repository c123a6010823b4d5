// SPDX-License-Identifier: GPL-3.0-or-later
// Where the data file lies on Unix: folder permissions, the runtime folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "LogCapture.h"
#include "platform/qt/QtFileSystem.h"
#include "platform/qt/QtInstanceLock.h"
#include "platform/qt/QtPaths.h"

namespace quotelark {
namespace {

TEST(QtPathsTest, ProgramFolderThatCannotBeWrittenSendsTheDataToTheUsersFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "root can write into every folder";
    QTemporaryDir root;
    const QString program = root.path() + "/program";
    ASSERT_TRUE(QDir().mkdir(program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    const QString user = root.path() + "/home/.local/share/quotelark";
    ProgramPaths paths = ResolveProgramPaths(program, user);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(paths.programFolder, program.toStdString() + "/");
    EXPECT_EQ(paths.dataFolder, user.toStdString() + "/");
    EXPECT_TRUE(QFileInfo(user).isDir()) << "the user's folder is made";
}

// Qt warns on every look-up of the runtime folder while XDG_RUNTIME_DIR is not set; the
// program's many look-ups (one per chart) show that warning once.
TEST(QtPathsTest, AMissingRuntimeFolderVariableIsWarnedOfOnce) {
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    EXPECT_EQ(RuntimeFolder(), runtime.path());
    qunsetenv("XDG_RUNTIME_DIR");
    int warnings = 0;
    {
        testing::LogCapture log;
        QtFileSystem files;
        for (int i = 0; i < 5; ++i) files.TempFolder();
        QtInstanceLock lock;
        lock.AnotherInstanceRunning();
        warnings = log.Count("XDG_RUNTIME_DIR");
    }
    if (wasSet) qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace quotelark
