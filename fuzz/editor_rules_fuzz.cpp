// SPDX-License-Identifier: GPL-3.0-or-later
// The settings editor's rules over any data file and any typing. The input is the data file,
// then a list of commands, each a byte (add, delete, edit and add back, check the triggers,
// save) followed by what it needs: a position byte, or five box texts (each up to the first
// backslash that does not double another one, "\\" standing for one).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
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
constexpr int kMaxCommands = 64;

bool HoldsSeparator(const std::string& text) {
    return text.find_first_of(",\r\n") != std::string::npos;
}

bool AnyHoldsSeparator(const EntryBoxes& boxes) {
    return HoldsSeparator(boxes.share) || HoldsSeparator(boxes.buy) || HoldsSeparator(boxes.sell) ||
           HoldsSeparator(boxes.refresh) || HoldsSeparator(boxes.country);
}

// A box text as the user leaves it, less the separators that no field can hold. Whether the
// editor refuses those is a rule of its own; here each entry it takes must stay whole.
EntryBoxes BoxesWithoutSeparators(const EntryBoxes& typed) {
    auto clean = [](const std::string& text) {
        std::string kept;
        for (char c : text)
            if (!HoldsSeparator(std::string(1, c))) kept.push_back(c);
        return kept;
    };
    return {clean(typed.share), clean(typed.buy), clean(typed.sell), clean(typed.refresh),
            clean(typed.country)};
}

// Adds the boxes; checks what the list then holds.
void AddAndCheck(EditorList& list, const EntryBoxes& boxes) {
    const std::size_t before = list.Items().size();
    list.Add(boxes);
    const bool added = list.Items().size() > before;
    Expect(list.Items().size() <= before + 1, "one item a time");
    if (!added) return;
    Expect(!boxes.share.empty(), "no entry without a share code");
    const std::string stored = StripTabs(list.Items().back());
    const std::vector<std::string> fields = SplitFields(stored);
    Expect(fields.size() == 6, "an added entry has six fields");
    Expect(!fuzz::HoldsLineEnd(stored), "an added entry is one line");
    Expect(fields[0] == StripTabs(boxes.share) && fields[1] == StripTabs(boxes.buy) &&
               fields[2] == StripTabs(boxes.sell) && fields[3] == StripTabs(boxes.refresh) &&
               fields[4] == StripTabs(boxes.country) && fields[5] == "0",
           "the fields are the boxes, and the price 0");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    fakes::FakeFileSystem files;
    fakes::FakeDialogs dialogs;
    fakes::FakeLocale locale;
    ShareListFile file(files, dialogs, kPath);
    files.files[kPath] = input.ConsumeRandomLengthString();

    EditorList list;
    list.Load(file);
    Expect(list.Items().size() == file.ReadAllLines().size(), "the editor shows every line");

    for (int n = 0; n < kMaxCommands && input.remaining_bytes() > 0; ++n) {
        const std::uint8_t command = input.ConsumeIntegral<std::uint8_t>() % 5;
        if (command == 0 || command == 3) {
            EntryBoxes typed{input.ConsumeRandomLengthString(), input.ConsumeRandomLengthString(),
                             input.ConsumeRandomLengthString(), input.ConsumeRandomLengthString(),
                             input.ConsumeRandomLengthString()};
            if (command == 3) {
                // The trigger check answers for any text, and takes every plain number.
                TriggerAccepted(typed.buy, locale);
                Expect(TriggerAccepted("", locale), "an empty trigger passes");
                Expect(TriggerAccepted(std::to_string(typed.sell.size()) + ".25", locale),
                       "a number passes");
                continue;
            }
            if (AnyHoldsSeparator(typed)) {
                // An entry that a comma or a line end would break is refused whole.
                const std::size_t before = list.Items().size();
                list.Add(typed);
                Expect(list.Items().size() == before, "a breaking box is refused");
            }
            AddAndCheck(list, BoxesWithoutSeparators(typed));
        } else if (command == 1) {
            const std::size_t at = input.ConsumeIntegral<std::uint8_t>();
            const std::size_t before = list.Items().size();
            const bool removable = at < before && !list.Items()[at].empty();
            Expect(list.Delete(at) == removable, "only an item that is there and not empty goes");
            Expect(list.Items().size() == before - (removable ? 1 : 0), "one item goes");
            Expect(!list.Delete(std::nullopt), "no choice removes nothing");
        } else if (command == 2) {
            // Taken into the boxes and added back unchanged: the same entry, its price set to 0.
            const std::size_t at = input.ConsumeIntegral<std::uint8_t>();
            const std::size_t before = list.Items().size();
            const std::string item = at < before ? list.Items()[at] : std::string();
            std::vector<std::string> shareFields;
            const std::optional<EntryBoxes> boxes = list.Edit(at, shareFields);
            Expect(boxes.has_value() == (at < before && !item.empty()), "an item that is there");
            if (!boxes) {
                Expect(list.Items().size() == before, "nothing taken");
                continue;
            }
            Expect(list.Items().size() == before - 1, "the item leaves the list");
            Expect(shareFields == SplitFields(item), "the fields of the item");
            Expect(!AnyHoldsSeparator(*boxes) || fuzz::HoldsLineEnd(item),
                   "the boxes hold no separator of a loaded line");
            if (!boxes->share.empty()) AddAndCheck(list, *boxes);
        } else {
            Flag firstRun = ToFlag(input.ConsumeBool());
            const bool wasFirstRun = IsTrue(firstRun);
            const std::vector<std::string> entries = list.StoredEntries();
            const SaveOutcome outcome = SaveEditorList(list, file, firstRun);
            Expect(outcome == (wasFirstRun ? SaveOutcome::Close : SaveOutcome::RestartAndClose),
                   "a save that worked closes the editor");
            Expect(files.files[kPath] == JoinLines(entries), "the file holds the entries");
            EditorList reloaded;
            reloaded.Load(file);
            Expect(reloaded.StoredEntries() == entries, "a saved list loads back unchanged");
        }
    }
    return 0;
}
