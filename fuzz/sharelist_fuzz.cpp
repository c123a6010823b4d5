// SPDX-License-Identifier: GPL-3.0-or-later
// The share list file as any editor or disk may leave it: the whole input is the file.
// Loaded by the main form's rules and by the editor's, turned into the display form and back,
// written and read again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Fakes.h"
#include "FuzzExpect.h"
#include "settings/EditorRules.h"
#include "sharelist/ShareList.h"

using namespace quotelark;
using fuzz::Expect;

namespace {

constexpr const char* kPath = "/prog/quotelark.dat";

std::size_t Count(std::string_view text, char c) {
    std::size_t n = 0;
    for (char x : text) n += x == c;
    return n;
}

void CheckForms(const std::string& line) {
    const std::string display = ToDisplayForm(line);
    Expect(display.size() == line.size() + Count(line, ','), "one tab after every comma");
    Expect(StripTabs(display) == StripTabs(line), "display form strips back to the stored form");
    Expect(StripTabs(StripTabs(line)) == StripTabs(line), "stripping tabs twice changes nothing");
    const std::vector<std::string> stored = SplitFields(line);
    const std::vector<std::string> shown = SplitFields(display);
    Expect(stored.size() == Count(line, ',') + 1, "a field more than there are commas");
    Expect(shown.size() == stored.size(), "both forms have the same fields");
    for (std::size_t i = 1; i < shown.size(); ++i) {
        Expect(!shown[i].empty() && shown[i][0] == '\t', "each later field starts with a tab");
        Expect(shown[i].substr(1) == stored[i],
               "the display field is the stored one after its tab");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fakes::FakeFileSystem files;
    fakes::FakeDialogs dialogs;
    ShareListFile file(files, dialogs, kPath);
    files.files[kPath] = bytes;

    std::vector<std::string> lstshares;
    const std::int16_t count = file.LoadShareList(lstshares);
    Expect(count >= 0 && static_cast<std::size_t>(count) == lstshares.size(), "count is the lines");
    const std::vector<std::string> all = file.ReadAllLines();
    Expect(all.size() <= static_cast<std::size_t>(kMaxShares) || !file.WriteBackAllowed(),
           "a shortened list is never written back");
    Expect(file.WriteBackAllowed() == dialogs.messages.empty(), "the user is told of a cut list");
    Expect(std::equal(lstshares.begin(), lstshares.end(), all.begin()), "both loads agree");

    // Every CR and LF belongs to a line ending; nothing else is taken out.
    std::size_t kept = 0;
    for (const std::string& line : all) {
        Expect(!fuzz::HoldsLineEnd(line), "no entry holds a CR or LF");
        kept += line.size();
    }
    Expect(kept == size - Count(bytes, '\r') - Count(bytes, '\n'), "only line ends are dropped");
    Expect(files.replaceCalls == 0, "loading writes nothing");

    for (const std::string& line : lstshares) CheckForms(line);

    // The main form's write-back and the next load give the same entries.
    Expect(file.WriteShareList(lstshares), "the write succeeds");
    Expect(files.files[kPath] == JoinLines(lstshares), "every entry followed by CR LF");
    std::vector<std::string> again;
    file.LoadShareList(again);
    Expect(again == lstshares, "a written list loads back unchanged");

    // The editor's load and save: the lines again, less their tabs.
    files.files[kPath] = bytes;
    EditorList editor;
    editor.Load(file);
    Expect(editor.Items().size() == all.size(), "the editor shows every line");
    const std::vector<std::string> stored = editor.StoredEntries();
    for (std::size_t i = 0; i < all.size(); ++i) {
        Expect(stored[i] == StripTabs(all[i]), "the editor saves each line less its tabs");
    }
    return 0;
}
