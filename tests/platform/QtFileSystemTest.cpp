// The file system on a temporary folder: exact bytes, the one-step replace, private folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LogCapture.h"
#include "platform/qt/QtFileSystem.h"

namespace quotelark {
namespace {

// Every test gets a fresh temporary folder, removed again with the fixture. Write and Read go past
// the class under test, so its results are checked by independent means.
class QtFileSystemTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QtFileSystem files;

    std::string Path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }

    static void Write(const std::string& path, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file when Write returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        // A file that cannot be opened reads as empty text, just like an empty one.
        out << in.rdbuf();
        return out.str();
    }
    // Names in the folder: a replace leaves no half-written file behind.
    QStringList Entries() const {
        // Hidden names are included, so a temporary file that starts with a dot would show up too.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// All 256 byte values and then mixed line ends, 260 bytes in all: a text-mode conversion or a stop
// at the zero byte would change them.
const std::string kAllBytes = [] {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes + "\r\n\n\r";
}();

TEST_F(QtFileSystemTest, FileExistsOnlyForFiles) {
    Write(Path("file"), "x");
    QDir(dir.path()).mkdir("folder");
    EXPECT_TRUE(files.FileExists(Path("file")));
    EXPECT_FALSE(files.FileExists(Path("folder")));
    EXPECT_FALSE(files.FileExists(Path("missing")));
}

TEST_F(QtFileSystemTest, ReplaceAndReadKeepEveryByte) {
    std::string error;
    const std::string path = Path("quotelark.dat");
    // The first round creates the file and the others replace it. Going from 260 bytes to none and
    // then to 5 would reveal any remains of longer content.
    for (const std::string& bytes : {kAllBytes, std::string(), std::string("A,1\r\n")}) {
        ASSERT_TRUE(files.ReplaceFile(path, bytes, error)) << error;
        EXPECT_EQ(Read(path), bytes);
        auto read = files.ReadFile(path, error);
        ASSERT_TRUE(read.has_value()) << error;
        EXPECT_EQ(*read, bytes);
    }
    EXPECT_EQ(Entries(), QStringList{"quotelark.dat"});
}

TEST_F(QtFileSystemTest, ReplaceKeepsTheFilesPermissions) {
    const std::string path = Path("quotelark.dat");
    Write(path, "old");
    // A mode that a new file would hardly get by default, so finding it afterwards means it was
    // carried over from the old file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(files.ReplaceFile(path, "new", error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(QtFileSystemTest, ReadFailuresGiveAReason) {
    QDir(dir.path()).mkdir("folder");
    for (const char* name : {"missing", "folder"}) {
        // Fresh in each round, so the reason for the first name cannot stand in for a missing one
        // at the second.
        std::string error;
        EXPECT_FALSE(files.ReadFile(Path(name), error).has_value()) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

TEST_F(QtFileSystemTest, ReplaceIntoAMissingFolderFailsWithAReason) {
    std::string error;
    EXPECT_FALSE(files.ReplaceFile(Path("none/quotelark.dat"), "x", error));
    EXPECT_FALSE(error.empty());
}

// Every failed save can be read in the log, with the file and the reason.
TEST_F(QtFileSystemTest, EveryFailedSaveIsAWarningOfTheFilesSubsystem) {
    Write(Path("taken.gif"), "old");
    testing::LogCapture log;
    std::string error;
    EXPECT_FALSE(files.ReplaceFile(Path("none/quotelark.dat"), "x", error));
    EXPECT_FALSE(files.CreateNewFile(Path("taken.gif"), {1, 2, 3}));
    EXPECT_TRUE(files.ReplaceFile(Path("saved.dat"), "x", error));

    // Three saves, two messages: the successful one is not logged.
    ASSERT_EQ(log.Messages().size(), 2u);
    for (const auto& message : log.Messages()) {
        EXPECT_EQ(message.type, QtWarningMsg);
        EXPECT_EQ(message.category, "quotelark.files");
    }
    // The string also went through the successful save after this failure, so the comparison
    // relies on a success leaving it untouched.
    EXPECT_EQ(log.Messages()[0].text, "saving " + Path("none/quotelark.dat") + " failed: " + error);
    // CreateNewFile returns no reason to compare with, so the fixed beginning is checked; rfind
    // from position 0 means "starts with".
    EXPECT_EQ(log.Messages()[1].text.rfind("saving " + Path("taken.gif") + " failed: ", 0), 0u);
}

TEST_F(QtFileSystemTest, FailedReplaceInAReadOnlyFolderLeavesTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const std::string path = Path("quotelark.dat");
    Write(path, kAllBytes);
    // The folder admits no new names, but the file in it stays writable: a save that wrote
    // straight into it would succeed and lose the old bytes. The mode is put back before the
    // checks so that the folder can be removed afterwards.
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
    const std::string big(1 << 20, 'N');

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error instead, much as on a full disk.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers just the soft limit, which may be raised again afterwards. Of the 1 MiB to be
    // written, 64 KiB fit before the failure.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    bool replaced = files.ReplaceFile(path, big, error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // Checked after the limit and the handler are back, so the test's own output is not subject to
    // them.
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(path), kAllBytes);
    EXPECT_EQ(Entries(), QStringList{"quotelark.dat"});
}

TEST_F(QtFileSystemTest, CreateNewFileWritesOnlyWhereNothingStands) {
    const std::vector<std::uint8_t> bytes = {'G', 'I', 'F', 0, 0xff};
    const std::string fresh = Path("chrtgif0.gif");
    EXPECT_TRUE(files.CreateNewFile(fresh, bytes));
    // The length is given because the text holds a zero byte, where a plain literal would end.
    EXPECT_EQ(Read(fresh), std::string("GIF\0\xff", 5));

    // An existing file is neither opened nor changed.
    EXPECT_FALSE(files.CreateNewFile(fresh, {'X'}));
    EXPECT_EQ(Read(fresh), std::string("GIF\0\xff", 5));

    // A planted link is never followed: neither to an existing file nor to a missing one.
    const std::string victim = Path("victim");
    Write(victim, "keep");
    ASSERT_EQ(::symlink(victim.c_str(), Path("link1").c_str()), 0);
    // This link points at nothing. An ordinary create would follow it and make the file at its
    // target, which the check on created-through-link rules out.
    ASSERT_EQ(::symlink(Path("created-through-link").c_str(), Path("link2").c_str()), 0);
    EXPECT_FALSE(files.CreateNewFile(Path("link1"), bytes));
    EXPECT_FALSE(files.CreateNewFile(Path("link2"), bytes));
    EXPECT_EQ(Read(victim), "keep");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("created-through-link"))));

    EXPECT_FALSE(files.CreateNewFile(Path("none/chrtgif1.gif"), bytes));
}

TEST_F(QtFileSystemTest, RemoveFileReportsWhetherItRemoved) {
    Write(Path("file"), "x");
    EXPECT_TRUE(files.RemoveFile(Path("file")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("file"))));
    // Nothing is left to remove, so the second call reports false.
    EXPECT_FALSE(files.RemoveFile(Path("file")));
}

TEST_F(QtFileSystemTest, PrivateFolderIsMadeOrRepairedOrRefused) {
    const std::string fresh = Path("fresh");
    EXPECT_EQ(EnsurePrivateFolder(fresh), fresh + "/");
    // A folder that already exists is accepted, and a slash already there is not doubled.
    EXPECT_EQ(EnsurePrivateFolder(fresh + "/"), fresh + "/");

    // Our own folder open to others is closed again.
    const std::string open = Path("open");
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    // The mode given to mkdir is cut down by the umask; chmod makes the folder truly open to all.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    EXPECT_EQ(EnsurePrivateFolder(open), open + "/");

    // A link, even to a private folder, and a file are refused.
    ASSERT_EQ(::symlink(fresh.c_str(), Path("link").c_str()), 0);
    Write(Path("file"), "x");
    EXPECT_EQ(EnsurePrivateFolder(Path("link")), "");
    EXPECT_EQ(EnsurePrivateFolder(Path("file")), "");
    // Just the last level is created: the parent has to exist. Each refusal is an empty string,
    // not a path.
    EXPECT_EQ(EnsurePrivateFolder(Path("none/deeper")), "");
    EXPECT_EQ(EnsurePrivateFolder(""), "");

    for (const std::string& folder : {fresh, open}) {
        struct stat info {};
        // lstat judges the name itself, where stat would follow a link to some other folder.
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
        EXPECT_EQ(info.st_uid, ::geteuid()) << folder;
    }
}

TEST_F(QtFileSystemTest, TempFolderLiesInTheUsersRuntimeFolder) {
    // qgetenv gives an empty value both for an unset and for an empty variable, so whether it was
    // set is remembered separately.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    // The result is kept and the environment restored before the check, so a failure here does not
    // affect later tests.
    std::string folder = files.TempFolder();
    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(folder, Path("quotelark") + "/");
}

}  // namespace
}  // namespace quotelark
