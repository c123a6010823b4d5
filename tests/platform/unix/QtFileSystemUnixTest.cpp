// SPDX-License-Identifier: GPL-3.0-or-later
// The files on Unix: permissions, links, the file size limit and the runtime folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <csignal>

#include "FileSystemTesting.h"
#include "platform/qt/QtFileSystem.h"
#include "platform/qt/QtPaths.h"

namespace quotelark {
namespace {

TEST_F(QtFileSystemTest, CreateNewFileNeverFollowsALink) {
    const std::vector<std::uint8_t> bytes = {'G', 'I', 'F', 0, 0xff};
    // A planted link is never followed: neither to an existing file nor to a missing one.
    const std::string victim = Path("victim");
    Write(victim, "keep");
    ASSERT_EQ(::symlink(victim.c_str(), Path("link1").c_str()), 0);
    // This link dangles: a check that follows links would report the path as missing, and a plain
    // creating open would make the target.
    ASSERT_EQ(::symlink(Path("created-through-link").c_str(), Path("link2").c_str()), 0);
    EXPECT_FALSE(files.CreateNewFile(Path("link1"), bytes));
    EXPECT_FALSE(files.CreateNewFile(Path("link2"), bytes));
    EXPECT_EQ(Read(victim), "keep");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("created-through-link"))));
}

TEST_F(QtFileSystemTest, ReplaceKeepsTheFilesPermissions) {
    const std::string path = Path("quotelark.dat");
    Write(path, "old");
    // Set outright, since the umask shapes a new file's mode; 0640 is neither the 0644 of umask
    // 022 nor the 0600 of 077, so a replacement left with such default permissions shows.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(files.ReplaceFile(path, "new", error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(QtFileSystemTest, FailedReplaceInAReadOnlyFolderLeavesTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const std::string path = Path("quotelark.dat");
    Write(path, kAllBytes);
    // The file itself stays writable; only the folder refuses new and renamed entries. Overwriting
    // in place would therefore succeed, and the expected failure shows that the replacement goes
    // through a new entry.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0500), 0);
    std::string error;
    EXPECT_FALSE(files.ReplaceFile(path, "NEW\r\n", error));
    ::chmod(dir.path().toLocal8Bit().constData(), 0700);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(path), kAllBytes);
}

// The disk filling up halfway through the write: the old file stays byte for byte.
TEST_F(QtFileSystemTest, WriteFailingHalfwayLeavesTheOldFile) {
    const std::string path = Path("quotelark.dat");
    Write(path, kAllBytes);
    // 1 MiB against the 64 KiB limit set below, so the write fails after it has begun.
    const std::string big(1 << 20, 'N');

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with EFBIG instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, because a process without privileges could not raise the
    // hard one again.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The result is checked only after limit and handler are restored, so that the limit cannot
    // cut the test's own output.
    bool replaced = files.ReplaceFile(path, big, error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(replaced);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(path), kAllBytes);
    // No partly written file may be left beside the old one.
    EXPECT_EQ(Entries(), QStringList{"quotelark.dat"});
}

TEST_F(QtFileSystemTest, PrivateFolderIsMadeOrRepairedOrRefused) {
    const std::string fresh = Path("fresh");
    EXPECT_EQ(EnsurePrivateFolder(fresh), fresh + "/");
    EXPECT_EQ(EnsurePrivateFolder(fresh + "/"), fresh + "/");

    // Our own folder open to others is closed again.
    const std::string open = Path("open");
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    // The mode given to mkdir is cut by the umask (0777 becomes 0755 under 022); the one given to
    // chmod is not.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    EXPECT_EQ(EnsurePrivateFolder(open), open + "/");

    // A link, even to a private folder, and a file are refused.
    ASSERT_EQ(::symlink(fresh.c_str(), Path("link").c_str()), 0);
    Write(Path("file"), "x");
    EXPECT_EQ(EnsurePrivateFolder(Path("link")), "");
    EXPECT_EQ(EnsurePrivateFolder(Path("file")), "");
    // Only the last folder is made, so a missing parent is a refusal.
    EXPECT_EQ(EnsurePrivateFolder(Path("none/deeper")), "");
    EXPECT_EQ(EnsurePrivateFolder(""), "");

    for (const std::string& folder : {fresh, open}) {
        struct stat info {};
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
        EXPECT_EQ(info.st_uid, ::geteuid()) << folder;
    }
}

TEST_F(QtFileSystemTest, TempFolderLiesInTheUsersRuntimeFolder) {
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    // Saved together with wasSet, so that a variable that was unset is removed again afterwards
    // instead of being left empty.
    QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    std::string folder = files.TempFolder();
    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(folder, Path("quotelark") + "/");
}

TEST_F(QtFileSystemTest, FolderWritableFollowsThePermissions) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0500), 0);
    // Asked while the folder is still 0500; the check waits until it is writable again.
    const bool writable = FolderWritable(dir.path());
    ::chmod(dir.path().toLocal8Bit().constData(), 0700);
    EXPECT_FALSE(writable);
}

}  // namespace
}  // namespace quotelark
