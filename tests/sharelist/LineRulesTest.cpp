// SPDX-License-Identifier: GPL-3.0-or-later
// The line rules of the data file and the two text forms of an entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sharelist/ShareList.h"

namespace quotelark {
namespace {

using Lines = std::vector<std::string>;

// One input with the lines expected from it. The name becomes part of the test's name, so it may
// hold letters and digits but no blanks. The bytes are a std::string because a case may contain a
// NUL.
struct SplitCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

class SplitLinesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, FollowsTheLineRules) {
    EXPECT_EQ(SplitLines(GetParam().bytes), GetParam().lines);
}

// CR LF is one ending, and CR or LF alone is one too. An ending closes a line and does not open
// another, so "a\r\n" gives one line and "a\r\n\r\n" two. In "a\r\r\n" the first CR ends "a", and
// the CR LF after it ends an empty line. The NUL case passes explicit lengths, as a plain literal
// would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLinesTest,
    testing::Values(SplitCase{"EmptyFile", "", {}},
                    SplitCase{"LastLineWithoutEnding", "ABC,1,2,30,GB,0", {"ABC,1,2,30,GB,0"}},
                    SplitCase{"LastLineWithEnding", "ABC,1,2,30,GB,0\r\n", {"ABC,1,2,30,GB,0"}},
                    SplitCase{"TwoLinesSecondWithoutEnding", "a\r\nb", {"a", "b"}},
                    SplitCase{"TwoEndingsAtTheEndGiveOneEmptyEntry", "a\r\n\r\n", {"a", ""}},
                    SplitCase{"BlankLineInTheMiddle", "a\r\n\r\nb\r\n", {"a", "", "b"}},
                    SplitCase{"OnlyALineEnding", "\r\n", {""}},
                    SplitCase{"CrAloneEndsALine", "a\rb\r", {"a", "b"}},
                    SplitCase{"OnlyCrs", "\r\r\r", {"", "", ""}},
                    SplitCase{"CrCrLf", "a\r\r\n", {"a", ""}},
                    SplitCase{"LfAloneEndsALine", "a\nb\nc\r\nd", {"a", "b", "c", "d"}},
                    SplitCase{"LastLineWithLf", "a\n", {"a"}},
                    SplitCase{"OnlyLfs", "\n\n\n", {"", "", ""}},
                    SplitCase{"LfAfterCrLfEndsAnEmptyLine", "a\r\n\nb", {"a", "", "b"}},
                    SplitCase{"LfThenCrAreTwoEndings", "a\n\rb", {"a", "", "b"}},
                    SplitCase{"AllThreeEndingsMixed", "a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}},
                    // A list saved by a Unix text editor.
                    SplitCase{"UnixTextEditorFile",
                              "LARK,,,1,GB,0\nWREN,2000,,2,US,0\nKITE,,,1,GB,0\n",
                              {"LARK,,,1,GB,0", "WREN,2000,,2,US,0", "KITE,,,1,GB,0"}},
                    SplitCase{"TabsAndBlanksKept", " a,\tb ,\r\n", {" a,\tb ,"}},
                    SplitCase{"NulAndHighBytesKept",
                              std::string("a\0\xff\r\n\xe9", 6),
                              {std::string("a\0\xff", 3), "\xe9"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last entry gets its ending too, which keeps an empty list ("") apart from a list with one
// empty entry ("\r\n"). A line feed inside an entry is written as it stands.
TEST(JoinLinesTest, WritesEveryEntryFollowedByCrLf) {
    EXPECT_EQ(JoinLines({}), "");
    EXPECT_EQ(JoinLines({""}), "\r\n");
    EXPECT_EQ(JoinLines({"ABC,300.00,,30,GB,0", "", "x\ny"}),
              "ABC,300.00,,30,GB,0\r\n\r\nx\ny\r\n");
}

// Holds for entries without CR or LF, and the lists here have none: "x\ny" would be read back as
// two entries.
TEST(JoinLinesTest, ReadingBackGivesTheSameEntries) {
    const std::vector<Lines> lists = {
        {},
        {""},
        {"", ""},
        {"a", "", "b", ""},
        {"\t", "x\ty", " y "},
        {"a,\tb", std::string("\0", 1), "ABC,300.00,,30,GB,0,extra"},
    };
    for (const Lines& entries : lists) EXPECT_EQ(SplitLines(JoinLines(entries)), entries);
}

// A text and the form expected from it. The StripTabs cases use it the other way round: there the
// first text has the tabs and the second is the result without them.
struct FormCase {
    const char* stored;
    const char* display;
};

// A tab that is already there is kept, so "a,\tb" comes out with two tabs after its comma.
TEST(ToDisplayFormTest, InsertsATabAfterEveryComma) {
    const FormCase cases[] = {
        {"", ""},
        {"ABC", "ABC"},
        {"ABC,300.00,,30,GB,0", "ABC,\t300.00,\t,\t30,\tGB,\t0"},
        {",,", ",\t,\t"},
        {"a,b,c,d,e,f,g,h", "a,\tb,\tc,\td,\te,\tf,\tg,\th"},
        {"a,\tb", "a,\t\tb"},
        {"a b ,", "a b ,\t"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToDisplayForm(c.stored), c.display) << c.stored;
}

TEST(StripTabsTest, RemovesEveryTabAndKeepsTheRest) {
    const FormCase cases[] = {
        {"", ""},
        {"\t\t\t", ""},
        {"a b", "a b"},
        {"\ta\t\tb\t", "ab"},
        // An entry as the editor's Add builds it.
        {"ABC,\t300.00,\t,\t30,\tGB,\t0", "ABC,300.00,,30,GB,0"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripTabs(c.stored), c.display) << c.stored;
}

// Showing an entry and saving it must not change it, except that tabs of its own are lost:
// "AB,\t\t1,2,\t30,GB,0" comes back as "AB,1,2,30,GB,0".
TEST(EditorFormsTest, LoadAndSaveGiveBackTheLineLessItsTabs) {
    const Lines lines = {
        "",
        "ABC,300.00,,30,GB,0",
        "A,B",
        "a,b,c,d,e,f,g,h",
        ",,,,,",
        "x\ny, z",
        "\tAB,\t1,,30",
        "AB,\t\t1,2,\t30,GB,0",
    };
    for (const std::string& line : lines) {
        EXPECT_EQ(StripTabs(ToDisplayForm(line)), StripTabs(line)) << line;
        // The stricter check, that the line comes back exactly, applies to lines that had no tab
        // to lose.
        if (line.find('\t') == std::string::npos) {
            EXPECT_EQ(StripTabs(ToDisplayForm(line)), line) << line;
        }
    }
}

// There is one field more than there are commas, so an empty entry gives one empty field and ","
// gives two. Blanks and tabs stay in their field, and fields beyond the sixth are not dropped.
TEST(SplitFieldsTest, SplitsAtEveryCommaWithoutTrimming) {
    const struct {
        const char* entry;
        Lines fields;
    } cases[] = {
        {"", {""}},
        {"ABC", {"ABC"}},
        {"ABC,300.00,,30,GB,0", {"ABC", "300.00", "", "30", "GB", "0"}},
        {",", {"", ""}},
        {" a , b\t", {" a ", " b\t"}},
        {"a,b,c,d,e,f,g", {"a", "b", "c", "d", "e", "f", "g"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitFields(c.entry), c.fields) << c.entry;
}

}  // namespace
}  // namespace quotelark
