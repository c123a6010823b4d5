// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/Flag.h"
#include "platform/Locale.h"
#include "platform/ShareSearch.h"
#include "sharelist/ShareList.h"

namespace quotelark {

// The country codes offered by the settings editor's country box, in this order.
inline constexpr std::array<const char*, 11> CountryCodes = {"US", "GB", "JP", "CA", "DE", "FR",
                                                             "IT", "AU", "SE", "ES", "NL"};
inline constexpr const char* kDefaultCountry = "GB";
inline constexpr const char* kDefaultRefresh = "30";

// The texts of the editor's five entry boxes, as bytes of the system code page.
struct EntryBoxes {
    std::string share;
    std::string buy;
    std::string sell;
    std::string refresh;
    std::string country;
};

// The caption of the editor's messages.
inline constexpr const char* kErrorCaption = "Error";

enum class Trigger { Buy, Sell };

// The message shown when a trigger box is left with a text that is not a number.
const char* TriggerMessage(Trigger trigger);
inline constexpr const char* kTriggerCaption = kErrorCaption;

// An empty trigger passes. Any other text must be a number written plainly: blanks around it,
// a sign, digits with at most one '.' and an exponent, and no separator of any kind, since the
// price rules read the trigger in that form and a comma would split the entry; so "1,000" and
// the German "12,5" fail. A plain number that the user's locale reads as another one fails
// too, as the German "1.000" (a thousand there, 1 plainly); "12.5" passes everywhere.
bool TriggerAccepted(const std::string& text, Locale& locale);

// The editor's entry boxes, in the order the Tab key visits them.
enum class EntryBox { Share, Country, Refresh, Buy, Sell };

// The first box, in that order, whose text holds a comma, a CR or a LF: a comma would shift
// the entry's later fields and a line end would split its line in the file. None: all fit.
std::optional<EntryBox> BoxThatBreaksTheEntry(const EntryBoxes& boxes);
// The message that names such a box.
const char* BreakingBoxMessage(EntryBox box);

// The editor's list of entries in display form (a tab after every comma). Entries read from
// the data file keep their bytes in the list; a save writes every item without any tab, as
// the file form has none, so an unedited entry comes back unchanged only when it held no tab
// of its own.
class EditorList {
  public:
    // Fills the list from the data file; a missing file gives an empty list.
    void Load(ShareListFile& file);

    const std::vector<std::string>& Items() const { return items_; }

    // Appends the entry built from the boxes, with last price "0". False (nothing added)
    // when the share code box is empty or a box would break the entry (see above).
    bool Add(const EntryBoxes& boxes);

    // Removes the item unless it is empty or the index names no item.
    bool Delete(std::optional<std::size_t> index);

    // Takes an item back into the boxes: splits it into shareFields, fills the boxes from
    // fields 0 to 4 without tabs (a missing field gives an empty box) and removes the item.
    // Nothing happens for an empty item or an index that names no item.
    std::optional<EntryBoxes> Edit(std::optional<std::size_t> index,
                                   std::vector<std::string>& shareFields);

    // The entries as the data file stores them: every item without its tabs, in list order.
    std::vector<std::string> StoredEntries() const;

  private:
    std::vector<std::string> items_;
};

// What the editor does after Save.
enum class SaveOutcome {
    KeepOpen,        // the file could not be written (the user has been told): nothing is lost
    Close,           // first run: FirstRun has been cleared; start-up goes on
    RestartAndClose  // reload the main controller from the saved file, then close
};

SaveOutcome SaveEditorList(const EditorList& list, ShareListFile& file, Flag& firstRun);

// Suggestions under the share code box. Typing restarts a pause; when the pause ends, the
// box's text is searched for, and the answer is shown under the box while the box still holds
// the text it was asked for.
inline constexpr int kSuggestionPauseMs = 300;
inline constexpr std::size_t kSuggestionMinLength = 2;  // characters, blanks around not counted
inline constexpr std::size_t kMaxSuggestions = 10;

// The line that shows a suggestion: "CODE — Name — Exchange (CC)", in UTF-8. A part the
// search left empty is left out with its dash.
std::string SuggestionLine(const ShareSuggestion& suggestion);

class SuggestionRules {
  public:
    // What to do when the pause after typing has ended.
    struct AfterPause {
        std::optional<std::string> ask;     // search for this text
        std::vector<ShareSuggestion> show;  // or show these again: the answer for this same text
    };
    AfterPause PauseEnded(const std::string& boxText);

    // The search's answer for `asked`: what to show under the box. Nothing when the box no
    // longer holds that text, when a newer text has been asked for since, or when nothing was
    // found. At most kMaxSuggestions, in the search's order.
    std::vector<ShareSuggestion> Answered(const std::string& asked, const std::string& boxText,
                                          std::vector<ShareSuggestion> results);

  private:
    std::string asked_;                    // the last text asked for; empty: none
    bool answered_ = false;                // its answer came and found something
    std::vector<ShareSuggestion> answer_;  // that answer
};

// What a chosen suggestion fills in: the share code box and the country box.
struct SuggestionChoice {
    std::string share;
    std::string country;
};
SuggestionChoice ChoiceOf(const ShareSuggestion& suggestion);

}  // namespace quotelark
