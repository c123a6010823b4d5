// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Flag.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "sharelist/ShareEntry.h"

namespace quotelark {

// Share indexes are 16-bit: the list holds at most this many entries.
inline constexpr int kMaxShares = 32767;

// The line rules of the data file: a line runs up to the next CR or LF. CR LF is one line
// ending; a CR alone and a LF alone (a file from a Unix text editor) each end a line as well,
// since no entry can hold either. The last line may end without a line ending; a file that ends
// with a line ending yields no further empty line. The program itself always writes CR LF.
std::vector<std::string> SplitLines(std::string_view bytes);

// The file content for these entries: each entry unchanged, followed by CR LF.
std::string JoinLines(const std::vector<std::string>& entries);

// The stored form with one tab inserted after every comma.
std::string ToDisplayForm(std::string_view entry);

// The text with every tab removed.
std::string StripTabs(std::string_view text);

// The entry split at every comma: no trimming; two commas in a row give an empty field.
// An empty entry gives one empty field.
std::vector<std::string> SplitFields(std::string_view entry);

// The data file "quotelark.dat". Opened only for the length of one read or write; a problem
// with it is told to the user in a message box.
class ShareListFile {
  public:
    ShareListFile(FileSystem& files, Dialogs& dialogs, std::string path);

    const std::string& Path() const { return path_; }

    // True (-1) when a file stands at the data file's path. Opens nothing.
    Flag DataFileExists();

    // Appends every line of the file to lstshares, as read, and returns how many lines were
    // read. A file that cannot be read is reported and counts as 0 lines. Past kMaxShares
    // lines the rest is not loaded: the user is told, and WriteBackAllowed() turns false so
    // that nothing writes the shortened list over the file.
    std::int16_t LoadShareList(std::vector<std::string>& lstshares);
    // The same, each line made a share entry.
    std::int16_t LoadShareList(std::vector<ShareEntry>& lstshares);

    // Every line of the file with the same line rules, without the share limit (the editor's
    // load). A file that cannot be read is reported and gives no lines.
    std::vector<std::string> ReadAllLines();

    // Replaces the file with the entries, one line each. The new content is written completely
    // beside the file and put in its place in one step; on failure the old file stays as it
    // was, the user is told why, and the result is false.
    bool WriteShareList(const std::vector<std::string>& entries);

    // False after a load that left lines out: more than kMaxShares lines, or a file that could
    // not be read. Writing the list back then would lose lines of the file.
    bool WriteBackAllowed() const { return writeBackAllowed_; }

  private:
    // The file's lines; nullopt (and the user told) when it cannot be read.
    std::optional<std::vector<std::string>> ReadLines();

    FileSystem& files_;
    Dialogs& dialogs_;
    std::string path_;
    bool writeBackAllowed_ = true;
};

}  // namespace quotelark
