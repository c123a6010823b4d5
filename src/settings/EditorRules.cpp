// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/EditorRules.h"

#include <utility>

#include "common/PlainNumber.h"

namespace quotelark {

// Makes the settings editor's decisions without touching its widgets: which texts pass, how the
// boxes become a list item and back, what follows a save, and which suggestions are shown. Add
// joins checked boxes into one item, Edit splits an item again and takes it out of the list, and
// SaveEditorList writes the items stripped of their tabs. SuggestionRules remembers the last text
// asked for, so PauseEnded has to hand out a text before Answered takes results for it.
const char* TriggerMessage(Trigger trigger) {
    return trigger == Trigger::Buy ? "Buy Trigger must be numeric!  Please amend!"
                                   : "Sell Trigger must be numeric! Please amend!";
}

bool TriggerAccepted(const std::string& text, Locale& locale) {
    if (text.empty()) return true;
    const std::optional<double> plain = PlainNumber(text);
    if (!plain) return false;
    // Where the locale groups digits with a '.', "1.000" reads as 1000 there but as 1 plainly:
    // the user meant the locale's number, which the entry cannot hold.
    double value = 0;
    // A text that the locale cannot read at all still passes, since the plain reading is the one
    // the entry needs.
    return !locale.ParseNumber(text, value) || value == *plain;
}

std::optional<EntryBox> BoxThatBreaksTheEntry(const EntryBoxes& boxes) {
    // This is not the order of the entry's fields: with a comma in both Country and Buy, Country
    // is reported, though Buy comes first in the entry.
    const std::pair<EntryBox, const std::string*> inTabOrder[] = {
        {EntryBox::Share, &boxes.share},
        {EntryBox::Country, &boxes.country},
        {EntryBox::Refresh, &boxes.refresh},
        {EntryBox::Buy, &boxes.buy},
        {EntryBox::Sell, &boxes.sell}};
    for (const auto& [box, text] : inTabOrder)
        if (text->find_first_of(",\r\n") != std::string::npos) return box;
    return std::nullopt;
}

const char* BreakingBoxMessage(EntryBox box) {
    switch (box) {
        case EntryBox::Share:
            return "Share Code must not contain a comma or a line break! Please amend!";
        case EntryBox::Country:
            return "Country must not contain a comma or a line break! Please amend!";
        case EntryBox::Refresh:
            return "Refresh time must not contain a comma or a line break! Please amend!";
        case EntryBox::Buy:
            return "Buy Trigger must not contain a comma or a line break! Please amend!";
        case EntryBox::Sell:
            return "Sell Trigger must not contain a comma or a line break! Please amend!";
    }
    return "";
}

void EditorList::Load(ShareListFile& file) {
    // Cleared before the file is looked for, so that a missing file does not leave the earlier
    // items standing.
    items_.clear();
    if (!IsTrue(file.DataFileExists())) return;
    for (const std::string& line : file.ReadAllLines()) items_.push_back(ToDisplayForm(line));
}

bool EditorList::Add(const EntryBoxes& boxes) {
    if (boxes.share.empty() || BoxThatBreaksTheEntry(boxes)) return false;
    // An empty box still gets its comma, so later fields keep their places: share "ABC", buy
    // "300", no sell, refresh "30" and country "GB" are stored as "ABC,300,,30,GB,0" once the tabs
    // are gone.
    items_.push_back(boxes.share + ",\t" + boxes.buy + ",\t" + boxes.sell + ",\t" + boxes.refresh +
                     ",\t" + boxes.country + ",\t0");
    return true;
}

bool EditorList::Delete(std::optional<std::size_t> index) {
    // The caller removes its own row only on true, which keeps rows and items in step.
    if (!index || *index >= items_.size() || items_[*index].empty()) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
}

std::optional<EntryBoxes> EditorList::Edit(std::optional<std::size_t> index,
                                           std::vector<std::string>& shareFields) {
    if (!index || *index >= items_.size() || items_[*index].empty()) return std::nullopt;
    shareFields = SplitFields(items_[*index]);
    auto field = [&](std::size_t i) {
        return i < shareFields.size() ? StripTabs(shareFields[i]) : std::string();
    };
    EntryBoxes boxes{field(0), field(1), field(2), field(3), field(4)};
    // The boxes hold copies by now, so the item can go. Field 5, the last price, is not among
    // them: an entry added again starts from "0".
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(*index));
    return boxes;
}

std::vector<std::string> EditorList::StoredEntries() const {
    std::vector<std::string> entries;
    entries.reserve(items_.size());
    for (const std::string& item : items_) entries.push_back(StripTabs(item));
    return entries;
}

SaveOutcome SaveEditorList(const EditorList& list, ShareListFile& file, Flag& firstRun) {
    // A failed write returns before firstRun is touched, so the next try still counts as the first
    // run.
    if (!file.WriteShareList(list.StoredEntries())) return SaveOutcome::KeepOpen;
    if (IsTrue(firstRun)) {
        firstRun = kFalse;
        return SaveOutcome::Close;
    }
    return SaveOutcome::RestartAndClose;
}

namespace {

std::string Trimmed(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Characters, not bytes, of a UTF-8 text: every byte that does not continue a character.
std::size_t Characters(const std::string& text) {
    std::size_t count = 0;
    // Continuation bytes have the form 10xxxxxx. The two bytes C3 A9 count as one character: C3
    // masks to C0 and is counted, A9 masks to 80 and is not.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

std::string SuggestionLine(const ShareSuggestion& suggestion) {
    static const std::string dash = " \u2014 ";
    std::string line = suggestion.code;
    auto add = [&](const std::string& part) {
        if (part.empty()) return;
        // The dash goes in only between two parts: code "ABC", no name, exchange "London" and
        // country "GB" give "ABC — London (GB)".
        line += line.empty() ? part : dash + part;
    };
    add(suggestion.name);
    std::string place = suggestion.exchange;
    if (!suggestion.country.empty())
        place += (place.empty() ? "(" : " (") + suggestion.country + ")";
    add(place);
    return line;
}

SuggestionRules::AfterPause SuggestionRules::PauseEnded(const std::string& boxText) {
    const std::string text = Trimmed(boxText);
    // A text too short leaves asked_ alone, so an answer still on its way is kept when it comes,
    // though Answered does not show it while the box holds another text.
    if (Characters(text) < kSuggestionMinLength) return {};
    if (text == asked_) {
        // Asked already: its answer is shown again, or is still to come.
        if (answered_) return {std::nullopt, answer_};
        return {};
    }
    asked_ = text;
    // The old answer must go together with the old text, or a second pause on the new text would
    // show it.
    answered_ = false;
    answer_.clear();
    return {text, {}};
}

std::vector<ShareSuggestion> SuggestionRules::Answered(const std::string& asked,
                                                       const std::string& boxText,
                                                       std::vector<ShareSuggestion> results) {
    // If "AB" and then "ABC" were asked for, a late answer for "AB" stops here and cannot replace
    // what is kept for "ABC".
    if (asked != asked_) return {};
    if (results.empty()) {
        // Nothing found, or the search failed: the same text may be asked again later.
        asked_.clear();
        return {};
    }
    if (results.size() > kMaxSuggestions) results.resize(kMaxSuggestions);
    answered_ = true;
    answer_ = std::move(results);
    // The box is compared trimmed, as the text was when asked. An answer that no longer fits is
    // already stored, so typing the same text again shows it without a new search, unless another
    // was asked for in between.
    if (Trimmed(boxText) != asked) return {};
    return answer_;
}

SuggestionChoice ChoiceOf(const ShareSuggestion& suggestion) {
    return {suggestion.code, suggestion.country};
}

}  // namespace quotelark
