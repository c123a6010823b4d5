// SPDX-License-Identifier: GPL-3.0-or-later
// The file system on a temporary folder: exact bytes, the one-step replace, private folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "FileSystemTesting.h"
#include "LogCapture.h"
#include "platform/qt/QtFileSystem.h"
#include "platform/qt/QtPaths.h"

namespace quotelark {
namespace {

// Runs the file operations and folder helpers on a real temporary folder and looks at the disk
// itself as well as at what they return. Failures are provoked in simple ways: a parent folder
// that is missing, a folder where a file is wanted or the reverse, a name already taken. The calls
// answer with a plain result, and where there is a reason it goes into an error string or the log,
// so the tests check those too.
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
    // All three values go to the same path, so the later rounds replace an existing file. The
    // empty one must leave nothing of the first behind, and the carriage return of the last must
    // survive as written.
    for (const std::string& bytes : {kAllBytes, std::string(), std::string("A,1\r\n")}) {
        ASSERT_TRUE(files.ReplaceFile(path, bytes, error)) << error;
        EXPECT_EQ(Read(path), bytes);
        auto read = files.ReadFile(path, error);
        ASSERT_TRUE(read.has_value()) << error;
        EXPECT_EQ(*read, bytes);
    }
    // No temporary file of the three replacements is left beside the target.
    EXPECT_EQ(Entries(), QStringList{"quotelark.dat"});
}

TEST_F(QtFileSystemTest, ReadFailuresGiveAReason) {
    QDir(dir.path()).mkdir("folder");
    for (const char* name : {"missing", "folder"}) {
        // New for each name, so that the reason for the first cannot stand in for a missing second
        // one.
        std::string error;
        EXPECT_FALSE(files.ReadFile(Path(name), error).has_value()) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

TEST_F(QtFileSystemTest, ReplaceIntoAMissingFolderFailsWithAReason) {
    std::string error;
    // The missing parent is not created on the way.
    EXPECT_FALSE(files.ReplaceFile(Path("none/quotelark.dat"), "x", error));
    EXPECT_FALSE(error.empty());
}

// Every failed save can be read in the log, with the file and the reason.
TEST_F(QtFileSystemTest, EveryFailedSaveIsAWarningOfTheFilesSubsystem) {
    // Written before the capture starts, so that CreateNewFile below finds the name taken.
    Write(Path("taken.gif"), "old");
    testing::LogCapture log;
    std::string error;
    EXPECT_FALSE(files.ReplaceFile(Path("none/quotelark.dat"), "x", error));
    EXPECT_FALSE(files.CreateNewFile(Path("taken.gif"), {1, 2, 3}));
    // A save that works logs nothing, hence two messages from three calls.
    EXPECT_TRUE(files.ReplaceFile(Path("saved.dat"), "x", error));

    ASSERT_EQ(log.Messages().size(), 2u);
    for (const auto& message : log.Messages()) {
        EXPECT_EQ(message.type, QtWarningMsg);
        EXPECT_EQ(message.category, "quotelark.files");
    }
    // error still holds the reason of the first call, because the successful save in between
    // leaves it untouched.
    EXPECT_EQ(log.Messages()[0].text, "saving " + Path("none/quotelark.dat") + " failed: " + error);
    // CreateNewFile hands out no reason to compare with, so only the start of its message is
    // checked.
    EXPECT_EQ(log.Messages()[1].text.rfind("saving " + Path("taken.gif") + " failed: ", 0), 0u);
}

TEST_F(QtFileSystemTest, CreateNewFileWritesOnlyWhereNothingStands) {
    const std::vector<std::uint8_t> bytes = {'G', 'I', 'F', 0, 0xff};
    const std::string fresh = Path("chrtgif0.gif");
    EXPECT_TRUE(files.CreateNewFile(fresh, bytes));
    // The length is given because the text holds a zero byte, at which a plain literal would end
    // after GIF.
    EXPECT_EQ(Read(fresh), std::string("GIF\0\xff", 5));

    // An existing file is neither opened nor changed.
    EXPECT_FALSE(files.CreateNewFile(fresh, {'X'}));
    EXPECT_EQ(Read(fresh), std::string("GIF\0\xff", 5));

    EXPECT_FALSE(files.CreateNewFile(Path("none/chrtgif1.gif"), bytes));
}

// A folder takes files when one can be made there; that is asked of the system.
TEST_F(QtFileSystemTest, FolderWritableWhereAFileCanBeMade) {
    Write(Path("file"), "x");
    EXPECT_TRUE(FolderWritable(dir.path()));
    EXPECT_FALSE(FolderWritable(dir.path() + "/missing"));
    EXPECT_FALSE(FolderWritable(dir.path() + "/file"));
    EXPECT_EQ(Entries(), QStringList{"file"}) << "the probe leaves nothing behind";
}

TEST_F(QtFileSystemTest, PrivateFolderRefusesFilesAndMissingParents) {
    const std::string fresh = Path("fresh");
    // Success gives the path with exactly one slash at its end, whether or not it came with one.
    // The second call finds the folder already made and succeeds as well; an empty string means
    // failure.
    EXPECT_EQ(EnsurePrivateFolder(fresh), fresh + "/");
    EXPECT_EQ(EnsurePrivateFolder(fresh + "/"), fresh + "/");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(fresh)).isDir());
    Write(Path("file"), "x");
    EXPECT_EQ(EnsurePrivateFolder(Path("file")), "");
    // Only the last folder of a path is made, never its parents.
    EXPECT_EQ(EnsurePrivateFolder(Path("none/deeper")), "");
    EXPECT_EQ(EnsurePrivateFolder(""), "");
}

TEST_F(QtFileSystemTest, RemoveFileReportsWhetherItRemoved) {
    Write(Path("file"), "x");
    EXPECT_TRUE(files.RemoveFile(Path("file")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("file"))));
    // The file is already gone, and removing nothing counts as a failure.
    EXPECT_FALSE(files.RemoveFile(Path("file")));
}

}  // namespace
}  // namespace quotelark
