// SPDX-License-Identifier: GPL-3.0-or-later
// Where the data file lies: beside the program, or in the user's folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/qt/QtPaths.h"

namespace quotelark {
namespace {

// Resolves the program's paths for three kinds of program folder and checks where the data goes. A
// writable folder keeps the data beside the program; an installation marker or a missing folder
// sends it to the user's folder. The user's folder never exists beforehand, so the tests can also
// see whether it was made.
TEST(QtPathsTest, WritableProgramFolderHoldsTheDataFile) {
    QTemporaryDir program;
    const QString user = program.path() + "/user-data";
    ProgramPaths paths = ResolveProgramPaths(program.path(), user);
    // Folders come back with a slash at the end, so a file name can simply be appended.
    const std::string folder = program.path().toStdString() + "/";
    EXPECT_EQ(paths.programFolder, folder);
    EXPECT_EQ(paths.dataFolder, folder);
    EXPECT_EQ(paths.DataFile(), folder + "quotelark.dat");
    EXPECT_EQ(paths.SettingsFile(), folder + "quotelark.ini");
    EXPECT_FALSE(paths.installed);
    EXPECT_FALSE(QFileInfo::exists(user)) << "the user's folder is not made when not needed";
}

TEST(QtPathsTest, InstalledProgramSendsTheDataToTheUsersFolderEvenWhereItCouldWrite) {
    QTemporaryDir root;
    const QString program = root.path() + "/lib/quotelark";
    ASSERT_TRUE(QDir().mkpath(program));
    // The marker is empty: its presence alone decides. Creating it also proves that the folder is
    // writable, so the marker must outweigh that.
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
    // The slash the path came with is kept and not doubled.
    EXPECT_EQ(paths.programFolder, root.path().toStdString() + "/gone/");
    EXPECT_EQ(paths.dataFolder, user.toStdString() + "/");
    // Here the folder is needed, so resolving the paths creates it.
    EXPECT_TRUE(QFileInfo(user).isDir());
}

}  // namespace
}  // namespace quotelark
