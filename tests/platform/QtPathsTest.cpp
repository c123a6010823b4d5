// Where the data file lies: beside the program, or in the user's folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include "LogCapture.h"
#include "platform/qt/QtFileSystem.h"
#include "platform/qt/QtInstanceLock.h"
#include "platform/qt/QtPaths.h"

namespace quotelark {
namespace {

TEST(QtPathsTest, WritableProgramFolderHoldsTheDataFile) {
    QTemporaryDir program;
    const QString user = program.path() + "/user-data";
    ProgramPaths paths = ResolveProgramPaths(program.path(), user);
    const std::string folder = program.path().toStdString() + "/";
    EXPECT_EQ(paths.programFolder, folder);
    EXPECT_EQ(paths.dataFolder, folder);
    EXPECT_EQ(paths.DataFile(), folder + "quotelark.dat");
    EXPECT_EQ(paths.SettingsFile(), folder + "quotelark.ini");
    EXPECT_FALSE(paths.installed);
    EXPECT_FALSE(QFileInfo::exists(user)) << "the user's folder is not made when not needed";
}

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

TEST(QtPathsTest, InstalledProgramSendsTheDataToTheUsersFolderEvenWhereItCouldWrite) {
    QTemporaryDir root;
    const QString program = root.path() + "/lib/quotelark";
    ASSERT_TRUE(QDir().mkpath(program));
    QFile marker(program + "/quotelark.installed");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    const QString user = root.path() + "/home/.local/share/quotelark";
    ProgramPaths paths = ResolveProgramPaths(program, user);
    EXPECT_EQ(paths.dataFolder, user.toStdString() + "/");
    EXPECT_TRUE(paths.installed);
    EXPECT_FALSE(QFileInfo::exists(program + "/quotelark.dat"));
}

TEST(QtPathsTest, MissingProgramFolderSendsTheDataToTheUsersFolder) {
    QTemporaryDir root;
    const QString user = root.path() + "/user";
    ProgramPaths paths = ResolveProgramPaths(root.path() + "/gone/", user);
    EXPECT_EQ(paths.programFolder, root.path().toStdString() + "/gone/");
    EXPECT_EQ(paths.dataFolder, user.toStdString() + "/");
    EXPECT_TRUE(QFileInfo(user).isDir());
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
