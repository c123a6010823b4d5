// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharelist/ShareList.h"

#include <iterator>
#include <utility>

#include "common/Version.h"

namespace quotelark {

namespace {

// Turns the bytes of the data file into lines and back, and cuts or decorates single entries at
// their commas. A load runs ReadLines, then SplitLines, then a LoadShareList overload that appends
// to the caller's vector; a save runs JoinLines and hands the whole content to ReplaceFile. The
// free functions keep no state, while the class carries writeBackAllowed_ from a load to a later
// save. WriteShareList does not look at that flag, so the caller has to ask WriteBackAllowed()
// first.
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kTab = '\t';
constexpr char kComma = ',';

}  // namespace

std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty input never enters the loop and gives no lines. For "a", CR LF, CR LF, "b" the starts
    // are 0, 3 and 5, which gives "a", an empty line and "b".
    while (start < bytes.size()) {
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != kCr && bytes[end] != kLf) ++end;
        lines.emplace_back(bytes.substr(start, end - start));
        if (end == bytes.size()) break;  // the last line, without a line ending
        start = end + 1;
        // The size check comes first because the CR may be the last byte. Only a LF right after a
        // CR is skipped, so LF CR counts as two line endings.
        if (bytes[end] == kCr && start < bytes.size() && bytes[start] == kLf) ++start;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& entries) {
    std::size_t size = 0;
    // The 2 is the CR LF after each entry, so the reserved size is exact.
    for (const auto& entry : entries) size += entry.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const auto& entry : entries) {
        bytes += entry;
        bytes += kCr;
        bytes += kLf;
    }
    return bytes;
}

std::string ToDisplayForm(std::string_view entry) {
    std::string display;
    // Room for eight tabs; with more commas the string simply grows.
    display.reserve(entry.size() + 8);
    for (char c : entry) {
        display += c;
        if (c == kComma) display += kTab;
    }
    return display;
}

// This undoes ToDisplayForm only for an entry without tabs of its own: a tab that was already in
// the stored form is lost as well.
std::string StripTabs(std::string_view text) {
    std::string stripped;
    stripped.reserve(text.size());
    for (char c : text)
        if (c != kTab) stripped += c;
    return stripped;
}

std::vector<std::string> SplitFields(std::string_view entry) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = entry.find(kComma, start);
        if (comma == std::string_view::npos) {
            // An entry that ends with a comma gets here with start equal to its size, where substr
            // is still valid and empty: "A," gives "A" and "". There is one field more than there
            // are commas.
            fields.emplace_back(entry.substr(start));
            return fields;
        }
        fields.emplace_back(entry.substr(start, comma - start));
        start = comma + 1;
    }
}

ShareListFile::ShareListFile(FileSystem& files, Dialogs& dialogs, std::string path)
    : files_(files), dialogs_(dialogs), path_(std::move(path)) {}

Flag ShareListFile::DataFileExists() { return ToFlag(files_.FileExists(path_)); }

// The failure message is shown here, so callers need not report it again. An empty file is no
// failure: it gives an engaged optional with no lines in it.
std::optional<std::vector<std::string>> ShareListFile::ReadLines() {
    std::string error;
    std::optional<std::string> bytes = files_.ReadFile(path_, error);
    if (!bytes) {
        dialogs_.Message("The share list \"" + path_ + "\" could not be read: " + error + ".",
                         kProgramTitle, MessageStyle::Critical);
        return std::nullopt;
    }
    return SplitLines(*bytes);
}

std::int16_t ShareListFile::LoadShareList(std::vector<std::string>& lstshares) {
    // Set anew at the start of each load, so a complete reload lifts the ban left by an earlier
    // one.
    writeBackAllowed_ = true;
    std::optional<std::vector<std::string>> lines = ReadLines();
    if (!lines) {
        // Nothing was loaded: writing the empty list back would wipe the file.
        writeBackAllowed_ = false;
        return 0;
    }
    std::size_t count = lines->size();
    if (count > static_cast<std::size_t>(kMaxShares)) {
        writeBackAllowed_ = false;
        dialogs_.Message("The share list \"" + path_ + "\" holds " + std::to_string(count) +
                             " lines, but at most " + std::to_string(kMaxShares) +
                             " shares can be watched. Only the first " +
                             std::to_string(kMaxShares) +
                             " are loaded, and the file will not be written back, so no line "
                             "of it is lost.",
                         kProgramTitle, MessageStyle::Exclamation);
        count = kMaxShares;
    }
    lstshares.reserve(lstshares.size() + count);
    for (std::size_t i = 0; i < count; ++i) lstshares.push_back(std::move((*lines)[i]));
    // The cast loses nothing, since count was cut to 32767, the largest std::int16_t. Entries
    // already in lstshares before the call are not counted.
    return static_cast<std::int16_t>(count);
}

std::int16_t ShareListFile::LoadShareList(std::vector<ShareEntry>& lstshares) {
    std::vector<std::string> lines;
    // Going through the other overload keeps the limit, the messages and writeBackAllowed_ the
    // same for both. The local vector starts empty, so only lines of this load become entries.
    const std::int16_t count = LoadShareList(lines);
    std::vector<ShareEntry> entries = ShareEntries(std::move(lines));
    lstshares.insert(lstshares.end(), std::make_move_iterator(entries.begin()),
                     std::make_move_iterator(entries.end()));
    return count;
}

std::vector<std::string> ShareListFile::ReadAllLines() {
    std::optional<std::vector<std::string>> lines = ReadLines();
    // An unreadable file and an empty one look the same to the caller, and writeBackAllowed_ keeps
    // its value from the last LoadShareList.
    return lines ? std::move(*lines) : std::vector<std::string>{};
}

bool ShareListFile::WriteShareList(const std::vector<std::string>& entries) {
    std::string error;
    if (files_.ReplaceFile(path_, JoinLines(entries), error)) return true;
    dialogs_.Message("The share list could not be saved to \"" + path_ + "\": " + error +
                         ". The file was left as it was.",
                     kProgramTitle, MessageStyle::Critical);
    return false;
}

}  // namespace quotelark
