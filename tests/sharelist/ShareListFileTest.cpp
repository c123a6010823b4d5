// SPDX-License-Identifier: GPL-3.0-or-later
// The data file through the file system: loading, writing, and what the user is told.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Fakes.h"
#include "sharelist/ShareList.h"

namespace quotelark {
namespace {

using Lines = std::vector<std::string>;

// The one path that the tests put in the fake file system. The messages to the user are searched
// for it as well.
constexpr const char* kPath = "/prog/quotelark.dat";

// Each test gets a fresh fixture, so files, messages and the write-back flag start anew. A test
// sets up the fakes, calls file, then looks at what the fakes hold.
class ShareListFileTest : public testing::Test {
  protected:
    fakes::FakeFileSystem files;
    fakes::FakeDialogs dialogs;
    // Declared after files and dialogs because members are initialised in that order and this one
    // is built from both.
    ShareListFile file{files, dialogs, kPath};

    // Loads into a new list and leaves the returned number in count, so count is only meaningful
    // after this call.
    Lines Load() {
        Lines lstshares;
        count = file.LoadShareList(lstshares);
        return lstshares;
    }

    // Starts at a number that no test expects, so that a check made without a load before it
    // fails.
    std::int16_t count = -2;
};

// Numbers the shares from 0, so after loading n of them the last line begins with "S" and n - 1. A
// test can tell from that which end of the list was cut.
std::string ManyLines(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += "S" + std::to_string(i) + ",,,30,GB,0\r\n";
    return bytes;
}

TEST_F(ShareListFileTest, DataFileExistsAnswersWithAFlag) {
    EXPECT_EQ(file.DataFileExists(), kFalse);
    // A file of zero bytes still counts as existing.
    files.files[kPath] = "";
    EXPECT_EQ(file.DataFileExists(), kTrue);
}

TEST_F(ShareListFileTest, LoadAppendsEveryLineAsReadAndCountsThem) {
    // Five lines with mixed endings: the bare LF after X ends a line just as CR LF does, and both
    // empty lines count.
    files.files[kPath] = "ABC,300.00,,30,GB,0\r\n\r\nX\nY,1\r\n\r\n";
    Lines lstshares = {"already there"};
    // The number covers only the lines read now: 5, although the list then holds 6 with the one
    // that was there before.
    EXPECT_EQ(file.LoadShareList(lstshares), 5);
    EXPECT_EQ(lstshares, (Lines{"already there", "ABC,300.00,,30,GB,0", "", "X", "Y,1", ""}));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(file.WriteBackAllowed());
}

TEST_F(ShareListFileTest, EmptyFileLoadsNoLineAndIsNoError) {
    files.files[kPath] = "";
    EXPECT_TRUE(Load().empty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(dialogs.messages.empty());
    // An unreadable file also loads 0 lines, so the count cannot tell the two cases apart; this
    // flag and the message do.
    EXPECT_TRUE(file.WriteBackAllowed());
}

TEST_F(ShareListFileTest, UnreadableFileIsReportedAndBlocksTheWriteBack) {
    // The file has a share in it, so the empty result below comes from the failed read and not
    // from the content.
    files.files[kPath] = "ABC,,,30,GB,0\r\n";
    files.unreadable.insert(kPath);
    EXPECT_TRUE(Load().empty());
    EXPECT_EQ(count, 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const auto& message = dialogs.messages[0];
    EXPECT_EQ(message.caption, "Quotelark");
    EXPECT_EQ(message.style, MessageStyle::Critical);
    EXPECT_NE(message.text.find(kPath), std::string::npos) << message.text;
    EXPECT_NE(message.text.find("cannot read " + std::string(kPath)), std::string::npos)
        << "the reason is given: " << message.text;
    // The list in memory is empty while the file is not, so writing it back would wipe out the
    // user's shares.
    EXPECT_FALSE(file.WriteBackAllowed());

    // Cleared so that the next check counts only the message of ReadAllLines, which reports a
    // failed read by itself.
    dialogs.messages.clear();
    EXPECT_TRUE(file.ReadAllLines().empty());
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// One file object serves all the cases, so the write-back flag must be set anew by each load:
// allowed at the limit, then refused for both longer lists.
TEST_F(ShareListFileTest, ListsAtAndBeyondTheShareLimit) {
    const struct {
        int lines;
        // The count comes back as a 16-bit number. The 40000 lines of the last case would not fit
        // it, but the limited count does.
        int loaded;
        bool told;
    } cases[] = {{kMaxShares, kMaxShares, false},
                 {kMaxShares + 1, kMaxShares, true},
                 {40000, kMaxShares, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        files.files[kPath] = ManyLines(c.lines);
        dialogs.messages.clear();
        Lines lstshares = Load();
        EXPECT_EQ(count, c.loaded);
        ASSERT_EQ(lstshares.size(), static_cast<std::size_t>(c.loaded));
        // The lines past the limit are cut from the end, and the first ones stay in order.
        EXPECT_EQ(lstshares.back(), "S" + std::to_string(c.loaded - 1) + ",,,30,GB,0");
        // Writing a shortened list back would delete the lines that were left out.
        EXPECT_EQ(file.WriteBackAllowed(), !c.told);
        ASSERT_EQ(dialogs.messages.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(dialogs.messages[0].style, MessageStyle::Exclamation);
            // The message gives the number of lines in the file, 40000 in the last case, and not
            // the number loaded.
            EXPECT_NE(dialogs.messages[0].text.find(std::to_string(c.lines)), std::string::npos);
        }
        // The editor's load is not limited.
        EXPECT_EQ(file.ReadAllLines().size(), static_cast<std::size_t>(c.lines));
    }
    EXPECT_EQ(files.replaceCalls, 0);
}

TEST_F(ShareListFileTest, WriteGivesExactlyTheEntriesEachWithCrLf) {
    // Texts go out unchanged, even one with an LF inside. Such an entry would load back as two
    // lines, "x" and "y", because a bare LF ends a line.
    EXPECT_TRUE(file.WriteShareList({"ABC,300.00,,30,GB,0", "", "a,\tb", "x\ny"}));
    EXPECT_EQ(files.files[kPath], "ABC,300.00,,30,GB,0\r\n\r\na,\tb\r\nx\ny\r\n");
    EXPECT_TRUE(dialogs.messages.empty());
}

// No entries must mean no bytes. A lone CR LF would load as a list with one empty entry.
TEST_F(ShareListFileTest, EmptyListIsAZeroByteFileThatLoadsNoLine) {
    files.files[kPath] = "old\r\n";
    EXPECT_TRUE(file.WriteShareList({}));
    EXPECT_EQ(files.files[kPath], "");
    EXPECT_EQ(file.DataFileExists(), kTrue);
    EXPECT_TRUE(Load().empty());
    EXPECT_EQ(count, 0);
}

TEST_F(ShareListFileTest, FailedWriteKeepsTheOldFileAndTellsWhy) {
    files.files[kPath] = "OLD,,,30,GB,0\r\n";
    files.unwritable.insert(kPath);
    EXPECT_FALSE(file.WriteShareList({"NEW,,,30,GB,0"}));
    // A failed write must leave the old content whole, neither emptied nor partly replaced.
    EXPECT_EQ(files.files[kPath], "OLD,,,30,GB,0\r\n");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Quotelark");
    EXPECT_EQ(dialogs.messages[0].style, MessageStyle::Critical);
    EXPECT_NE(dialogs.messages[0].text.find("no space left on device"), std::string::npos)
        << dialogs.messages[0].text;
    EXPECT_NE(dialogs.messages[0].text.find(kPath), std::string::npos);
}

TEST_F(ShareListFileTest, WrittenListLoadsBackUnchanged) {
    // None of these holds a CR or LF, which would split it on loading. The rest is meant to be
    // awkward: an empty entry, a leading tab, a byte outside ASCII and a seventh field.
    const Lines entries = {"ABC,300.00,,30,GB,0", "", "\tT,1,2", "x\xe9", "a,b,c,d,e,f,g"};
    ASSERT_TRUE(file.WriteShareList(entries));
    EXPECT_EQ(Load(), entries);
    EXPECT_EQ(count, 5);
}

// Hostile or damaged files load without a crash and nothing is written unasked.
TEST_F(ShareListFileTest, DamagedFilesLoadWithoutWritingAnything) {
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(20261215);
    std::string noise(1 << 16, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xff);

    const struct {
        const char* name;
        std::string bytes;
        // Lines expected before the limit is applied. The NUL case gives 2 because text after the
        // last line end still counts as a line. The CR case can fill the list only because a lone
        // CR ends a line too.
        std::size_t lines;
    } cases[] = {
        {"random bytes", noise, SplitLines(noise).size()},
        {"NUL bytes", std::string(1000, '\0') + "\r\n" + std::string(10, '\0'), 2},
        {"10 MB line", std::string(10 << 20, 'A'), 1},
        {"only CRs", std::string(50000, '\r'), kMaxShares},
        {"only LFs", std::string(50000, '\n'), kMaxShares},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files.files[kPath] = c.bytes;
        Lines lstshares = Load();
        EXPECT_EQ(lstshares.size(), std::min<std::size_t>(c.lines, kMaxShares));
        EXPECT_EQ(static_cast<std::size_t>(count), lstshares.size());
        // Loading leaves the file alone even when the list was cut at the limit.
        EXPECT_EQ(files.files[kPath], c.bytes);
    }
    EXPECT_EQ(files.replaceCalls, 0);
}

}  // namespace
}  // namespace quotelark
