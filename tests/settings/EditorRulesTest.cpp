// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/EditorRules.h"

#include <gtest/gtest.h>

#include "Fakes.h"
#include "platform/qt/QtLocale.h"

namespace quotelark {
namespace {

// Checks the rules behind the share list editor without any window. Entries are read from the file
// into EditorList, shown with a tab after each comma, moved out to the boxes by Edit and back by
// Add, and written without tabs by SaveEditorList. Further tests cover which texts pass as a
// trigger and when SuggestionRules asks for a search or shows an answer. The list tests share one
// fake file and one list per test, so their steps build on each other.
constexpr const char* kDataFile = "/data/quotelark.dat";

class EditorListTest : public ::testing::Test {
  protected:
    void WriteFile(const std::string& bytes) { files.files[kDataFile] = bytes; }
    std::string FileBytes() { return files.files[kDataFile]; }
    // The boxes go in the order share, buy, sell, refresh, country, the same order as the first
    // five fields of an entry.
    EntryBoxes Defaults(const std::string& share) { return {share, "", "", "30", "GB"}; }

    fakes::FakeFileSystem files;
    fakes::FakeDialogs dialogs;
    // Takes the fake file system and dialogs, so it must be declared below them.
    ShareListFile file{files, dialogs, kDataFile};
    EditorList list;
    Flag firstRun = kFalse;
};

TEST_F(EditorListTest, LoadShowsTheDisplayFormAndAMissingFileGivesAnEmptyList) {
    list.Load(file);
    EXPECT_TRUE(list.Items().empty());
    EXPECT_TRUE(dialogs.messages.empty());
    // The blank line becomes an item of its own, so list positions match the file's lines and a
    // later save can write it back.
    WriteFile("ABC,1,2,30,GB,5\r\n\r\nXYZ\r\n");
    list.Load(file);
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"ABC,\t1,\t2,\t30,\tGB,\t5", "", "XYZ"}));
}

TEST_F(EditorListTest, AddWithOnlyAShareCodeSavesDefaultsAndLastPriceZero) {
    // An empty share code is refused and the list stays as it was; the other boxes may be empty.
    EXPECT_FALSE(list.Add(Defaults("")));
    EXPECT_TRUE(list.Items().empty());
    EXPECT_TRUE(list.Add(Defaults("VOD")));
    // Add appends a sixth field, the last price, as 0, which the updater takes as no earlier
    // price.
    EXPECT_EQ(list.Items().back(), "VOD,\t,\t,\t30,\tGB,\t0");
    EXPECT_EQ(SaveEditorList(list, file, firstRun), SaveOutcome::RestartAndClose);
    EXPECT_EQ(FileBytes(), "VOD,,,30,GB,0\r\n");
}

TEST_F(EditorListTest, BoxesGoInExactlyAsTyped) {
    // Add does not judge content: blanks, a sell trigger that is no number and an unlisted country
    // all go in. Whether a trigger is numeric is a separate check, TriggerAccepted.
    list.Add({" a b ", "abc", "1.5", "", "XX"});
    EXPECT_EQ(list.StoredEntries().back(), " a b ,abc,1.5,,XX,0");
}

// A comma in a box shifted the entry's later fields ("1,000" as a buy trigger made the refresh
// minutes "000" and the country "5"); a CR or LF split its line in the file.
TEST_F(EditorListTest, ABoxHoldingACommaOrALineEndIsNamedAndNothingIsAdded) {
    const struct {
        EntryBoxes boxes;
        // Empty when all boxes are fine. In the case with three broken boxes Country is named
        // before Buy and Refresh, so the checking order differs from the order of the fields in
        // EntryBoxes.
        std::optional<EntryBox> broken;
        const char* message;
    } cases[] = {
        {{"LARK", "1,000", "", "5", "GB"},
         EntryBox::Buy,
         "Buy Trigger must not contain a comma or a line break! Please amend!"},
        {{"LA,RK", "", "", "30", "GB"},
         EntryBox::Share,
         "Share Code must not contain a comma or a line break! Please amend!"},
        {{"LARK", "", "9\r", "30", "GB"},
         EntryBox::Sell,
         "Sell Trigger must not contain a comma or a line break! Please amend!"},
        {{"LARK", "", "", "3\n0", "GB"},
         EntryBox::Refresh,
         "Refresh time must not contain a comma or a line break! Please amend!"},
        {{"LARK", "", "", "30", "G,B"},
         EntryBox::Country,
         "Country must not contain a comma or a line break! Please amend!"},
        // Several: the first in the Tab key's order.
        {{"LARK", "1,0", "", "30\n", "GB,"},
         EntryBox::Country,
         "Country must not contain a comma or a line break! Please amend!"},
        {{"LARK", "1.5", "abc", "30", "GB"}, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        const std::size_t before = list.Items().size();
        EXPECT_EQ(BoxThatBreaksTheEntry(c.boxes), c.broken) << c.boxes.share;
        // Add applies the same check itself, so a caller that skips BoxThatBreaksTheEntry still
        // cannot get such a box into the list.
        EXPECT_EQ(list.Add(c.boxes), !c.broken) << c.boxes.share;
        EXPECT_EQ(list.Items().size(), before + (c.broken ? 0 : 1));
        // The accepted case has a null message and no box to name, so it must not reach the
        // comparison.
        if (c.broken) {
            EXPECT_STREQ(BreakingBoxMessage(*c.broken), c.message);
        }
    }
    // The list is carried through all the cases, so a file with one line shows that none of the
    // refused entries slipped in.
    SaveEditorList(list, file, firstRun);
    EXPECT_EQ(FileBytes(), "LARK,1.5,abc,30,GB,0\r\n");
}

TEST_F(EditorListTest, EditFillsTheBoxesWithoutTabsAndRemovesTheEntry) {
    WriteFile("ABC,1,2,15,US,5.5,extra\r\nXYZ,,,30,GB,0\r\n");
    list.Load(file);
    std::vector<std::string> shareFields;
    // Edit moves the entry out: afterwards its values live in the boxes and shareFields, no longer
    // in the list. All seven fields go to shareFields, the boxes get the first five.
    auto boxes = list.Edit(0, shareFields);
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->share, "ABC");
    EXPECT_EQ(boxes->buy, "1");
    EXPECT_EQ(boxes->sell, "2");
    EXPECT_EQ(boxes->refresh, "15");
    EXPECT_EQ(boxes->country, "US");
    EXPECT_EQ(shareFields.size(), 7u);
    EXPECT_EQ(list.Items().size(), 1u);
    // Adding the boxes back puts the entry at the end, not in its old place, and starts the last
    // price at 0 again, so 5.5 and the extra field are gone.
    list.Add(*boxes);
    EXPECT_EQ(list.StoredEntries(), (std::vector<std::string>{"XYZ,,,30,GB,0", "ABC,1,2,15,US,0"}));
}

TEST_F(EditorListTest, EditOfAShortEntryTakesTheMissingFieldsAsEmpty) {
    WriteFile("ABC,1\r\nXYZ\r\n");
    list.Load(file);
    std::vector<std::string> shareFields;
    // The second item is edited first, so removing it does not shift the index of the one edited
    // next.
    auto boxes = list.Edit(1, shareFields);
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->share, "XYZ");
    // Joining the four strings checks in one step that each is empty.
    EXPECT_EQ(boxes->buy + boxes->sell + boxes->refresh + boxes->country, "");
    boxes = list.Edit(0, shareFields);
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->buy, "1");
    EXPECT_EQ(boxes->country, "");
    EXPECT_TRUE(list.Items().empty());
}

TEST_F(EditorListTest, EmptyItemsAndMissingSelectionsCanNeitherBeDeletedNorEdited) {
    WriteFile("ABC,1,2,30,GB,5\r\n\r\n");
    list.Load(file);
    std::vector<std::string> shareFields = {"kept"};
    // Three indexes that select nothing usable: the empty item, no selection at all, and a
    // position past the end of a two-item list.
    for (std::optional<std::size_t> index :
         {std::optional<std::size_t>(1), std::optional<std::size_t>(),
          std::optional<std::size_t>(7)}) {
        EXPECT_FALSE(list.Delete(index));
        EXPECT_FALSE(list.Edit(index, shareFields));
    }
    // A refused Edit must leave the caller's fields as they were, so they may be written only once
    // the index is known to be good.
    EXPECT_EQ(shareFields, std::vector<std::string>{"kept"});
    EXPECT_EQ(list.Items().size(), 2u);
    SaveEditorList(list, file, firstRun);
    EXPECT_EQ(FileBytes(), "ABC,1,2,30,GB,5\r\n\r\n");
    // Deleting the real entry leaves the empty item behind, as it cannot be deleted.
    EXPECT_TRUE(list.Delete(0));
    EXPECT_EQ(list.Items(), std::vector<std::string>{""});
}

TEST_F(EditorListTest, UneditedEntriesKeepTheirBytes) {
    // The bytes C9 and E9 are not valid UTF-8 where they stand, so any text conversion between
    // load and save would change them. The blanks around fields must survive too.
    const std::string entries = "ABC\xC9 ,1 , 2,30,GB,5.50\r\nB\xE9L,,,5,FR,0\r\n";
    WriteFile(entries);
    list.Load(file);
    list.Add(Defaults("NEW"));
    SaveEditorList(list, file, firstRun);
    EXPECT_EQ(FileBytes(), entries + "NEW,,,30,GB,0\r\n");
}

TEST_F(EditorListTest, ATabOfAnEntrysOwnIsRemovedOnSave) {
    WriteFile("AB\tC,1,\t2,30,GB,5\r\n");
    list.Load(file);
    // Saving strips tabs wherever they occur, because the display form adds its own and the two
    // kinds cannot be told apart afterwards.
    SaveEditorList(list, file, firstRun);
    EXPECT_EQ(FileBytes(), "ABC,1,2,30,GB,5\r\n");
}

TEST_F(EditorListTest, SavingAnEmptyListWritesAnEmptyFile) {
    WriteFile("ABC,1,2,30,GB,5\r\n");
    list.Load(file);
    list.Delete(0);
    SaveEditorList(list, file, firstRun);
    // No entries means no bytes at all, not a lone line end.
    EXPECT_EQ(FileBytes(), "");
}

TEST_F(EditorListTest, SaveOutcomes) {
    list.Add(Defaults("VOD"));
    firstRun = kTrue;
    // A successful first-run save just closes the editor and clears the flag, so the same save
    // repeated asks for a restart.
    EXPECT_EQ(SaveEditorList(list, file, firstRun), SaveOutcome::Close);
    EXPECT_EQ(firstRun, kFalse);
    EXPECT_EQ(SaveEditorList(list, file, firstRun), SaveOutcome::RestartAndClose);

    // A file that cannot be written: told by the file, the list and FirstRun stay.
    files.unwritable.insert(kDataFile);
    // Set again so that a failed save which cleared the flag would be noticed.
    firstRun = kTrue;
    EXPECT_EQ(SaveEditorList(list, file, firstRun), SaveOutcome::KeepOpen);
    EXPECT_EQ(firstRun, kTrue);
    EXPECT_EQ(list.Items().size(), 1u);
    EXPECT_FALSE(dialogs.messages.empty());
}

TEST(TriggerCheck, MessagesAndNumbers) {
    EXPECT_STREQ(TriggerMessage(Trigger::Buy), "Buy Trigger must be numeric!  Please amend!");
    EXPECT_STREQ(TriggerMessage(Trigger::Sell), "Sell Trigger must be numeric! Please amend!");
    fakes::FakeLocale locale;
    // An empty text means no trigger and passes, but a single blank does not. Otherwise the whole
    // text must be one finite number: blanks around it, a sign or an exponent are fine, while
    // trailing letters, a second point, inf and nan are not.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"", true},     {"300.00", true}, {" 12 ", true},   {"-1e3", true},
                 {"abc", false}, {"12abc", false}, {" ", false},     {"1.2.3", false},
                 {"+5", true},   {"+-5", false},   {"1,000", false}, {"inf", false},
                 {"nan", false}};
    for (const auto& c : cases) EXPECT_EQ(TriggerAccepted(c.text, locale), c.accepted) << c.text;
}

// The trigger is stored as typed and read back plainly; a separator the locale would read
// ("1,000" in English, "12,5" and "1.000" in German) gave the wrong number or split the entry.
TEST(TriggerCheck, TheLocalesNumbersWithoutAnySeparator) {
    const struct {
        const char* locale;
        const char* text;
        bool accepted;
    } cases[] = {
        {"C", "1,000", false},     {"C", "1000", true},         {"C", "12.5", true},
        {"en_GB", "1,000", false}, {"en_GB", "1,000.5", false}, {"en_GB", " 12.5 ", true},
        {"en_US", "-3e2", true},   {"de_DE", "12,5", false},    {"de_DE", "1.000", false},
        {"de_DE", "12", true},     {"de_DE", "12.5", true},     {"fr_FR", "1 000", false},
        {"fr_FR", "12,5", false},  {"de_CH", "1’000", false},   {"de_CH", "12.5", true},
    };
    for (const auto& c : cases) {
        // Uses the real Qt locale rather than the fake, since the rule has to hold against real
        // grouping and decimal signs. A point is the decimal sign in all of them: German "12.5"
        // passes and "12,5" does not.
        QtLocale locale{QLocale(QString::fromLatin1(c.locale))};
        // The table is UTF-8, and the Swiss separator is not ASCII, so the text is converted to
        // the local 8-bit encoding before the check.
        const std::string text = QString::fromUtf8(c.text).toLocal8Bit().toStdString();
        EXPECT_EQ(TriggerAccepted(text, locale), c.accepted) << c.locale << " " << c.text;
    }
}

TEST(CountryCodes, ElevenInTheirOrder) {
    const std::vector<std::string> codes(CountryCodes.begin(), CountryCodes.end());
    // Compares order as well as content, so adding or moving a code needs a change here.
    EXPECT_EQ(codes, (std::vector<std::string>{"US", "GB", "JP", "CA", "DE", "FR", "IT", "AU", "SE",
                                               "ES", "NL"}));
}

// Fills the name and exchange with stock values, for tests where the code alone matters.
ShareSuggestion Share(const char* code, const char* country = "GB") {
    return {code, country, std::string(code) + " plc", "LSE"};
}

TEST(SuggestionLine, CodeNameExchangeAndCountryWithEmDashes) {
    const struct {
        ShareSuggestion suggestion;
        const char* line;
    } cases[] = {
        {{"VOD", "GB", "Vodafone Group Public Limited Company", "LSE"},
         "VOD \u2014 Vodafone Group Public Limited Company \u2014 LSE (GB)"},
        {{"NESN", "CH", "Nestl\u00e9 S.A.", "SIX"}, "NESN \u2014 Nestl\u00e9 S.A. \u2014 SIX (CH)"},
        {{"^GDAXI", "US", "", "XETRA"}, "^GDAXI \u2014 XETRA (US)"},
        {{"BMW.F", "DE", "BMW AG", ""}, "BMW.F \u2014 BMW AG \u2014 (DE)"},
    };
    for (const auto& c : cases) EXPECT_EQ(SuggestionLine(c.suggestion), c.line) << c.line;
}

// When the pause has ended: too short, blanks around, the same text again.
TEST(SuggestionRules, AsksForTwoOrMoreCharactersAndNotTwiceForTheSameText) {
    // One object runs through all the steps, so each result depends on the steps before it.
    SuggestionRules rules;
    const struct {
        const char* box;
        const char* asks;  // nullptr: no search
    } steps[] = {
        {"", nullptr},          {"l", nullptr},     {"  l ", nullptr}, {"\u00e9", nullptr},
        {"la", "la"},           {" la  ", nullptr}, {"la", nullptr},   {"lar", "lar"},
        {"\u00e9t", "\u00e9t"}, {"la", "la"},
    };
    for (const auto& step : steps) {
        const auto next = rules.PauseEnded(step.box);
        if (step.asks) {
            EXPECT_EQ(next.ask, std::optional<std::string>(step.asks)) << step.box;
        } else {
            EXPECT_FALSE(next.ask) << step.box;
        }
        EXPECT_TRUE(next.show.empty()) << step.box;
    }
}

TEST(SuggestionRules, AnAnswerShowsAtMostTenWhileTheBoxHoldsItsText) {
    SuggestionRules rules;
    ASSERT_EQ(rules.PauseEnded("lar").ask, std::optional<std::string>("lar"));
    std::vector<ShareSuggestion> twelve;
    // Makes L0 to L11, so a limit of ten must end with L9 and keep the order of the answer.
    for (int i = 0; i < 12; ++i) twelve.push_back(Share(("L" + std::to_string(i)).c_str()));
    // The box text has blanks around it; it is trimmed before being compared with the text asked.
    const auto shown = rules.Answered("lar", " lar ", twelve);
    ASSERT_EQ(shown.size(), kMaxSuggestions);
    EXPECT_EQ(shown.front().code, "L0");
    EXPECT_EQ(shown.back().code, "L9");
    // The same text after another pause: the answer again, without a search.
    const auto again = rules.PauseEnded("lar");
    EXPECT_FALSE(again.ask);
    EXPECT_EQ(again.show.size(), kMaxSuggestions);
}

TEST(SuggestionRules, AStaleAnswerIsDropped) {
    SuggestionRules rules;
    rules.PauseEnded("la");
    // Makes "lar" the newest text asked. From here an answer for "la" is dropped even if the box
    // holds "la" again.
    rules.PauseEnded("lar");
    // The answer for a text asked before the newest one, and one for a box typed on since.
    EXPECT_TRUE(rules.Answered("la", "la", {Share("LA")}).empty());
    // The answer belongs to the newest text, but the box has moved on to "lark". It is not shown,
    // yet it is kept for when the text returns.
    EXPECT_TRUE(rules.Answered("lar", "lark", {Share("LARK")}).empty());
    // Typed back to the text: its answer is there once the pause ends.
    EXPECT_EQ(rules.PauseEnded("lar").show.size(), 1u);
}

TEST(SuggestionRules, NothingFoundOrAFailureShowsNothingAndMayBeAskedAgain) {
    SuggestionRules rules;
    rules.PauseEnded("nosearch");
    // An empty answer is not kept as the result for its text; otherwise the next pause would stay
    // silent and the user could not try again.
    EXPECT_TRUE(rules.Answered("nosearch", "nosearch", {}).empty());
    EXPECT_EQ(rules.PauseEnded("nosearch").ask, std::optional<std::string>("nosearch"));
}

TEST(SuggestionRules, AChoiceFillsInTheCodeAndTheCountry) {
    // CH is not among the eleven CountryCodes; the choice passes the suggestion's country on
    // unchanged.
    const SuggestionChoice choice = ChoiceOf({"NESN", "CH", "Nestle", "SIX"});
    EXPECT_EQ(choice.share, "NESN");
    EXPECT_EQ(choice.country, "CH");
}

}  // namespace
}  // namespace quotelark
