// SPDX-License-Identifier: GPL-3.0-or-later
// A share entry as a value: the line as the file holds it, its fields by name, its minutes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Fakes.h"
#include "sharelist/ShareEntry.h"
#include "sharelist/ShareList.h"

namespace quotelark {
namespace {

using Lines = std::vector<std::string>;

// Compares what an entry gives by text, by position, by ShareField and by named method, so that
// the ways to one value cannot drift apart. A comma always splits and nothing is trimmed:
// "ABC,,,5,GB,1,extra," gives eight fields, the last one empty.
TEST(ShareEntryTest, KeepsTheLineAndSplitsItAtEveryComma) {
    struct Case {
        const char* name;
        // A std::string and not a C string, because the OtherBytes line holds a NUL as its last
        // byte. Its length of 14 is given by hand and has to follow any change to that literal.
        std::string line;
        // Expected in file order, surplus fields included. The empty line stands for one empty
        // field, not for none.
        Lines fields;
    } cases[] = {
        {"Full", "ABC,300.00,,30,GB,0", {"ABC", "300.00", "", "30", "GB", "0"}},
        {"Empty", "", {""}},
        {"Blanks", "   ", {"   "}},
        {"CommasOnly", ",,,,,", {"", "", "", "", "", ""}},
        {"FourFields", "ABC,1,2,5", {"ABC", "1", "2", "5"}},
        {"ExtraFields", "ABC,,,5,GB,1,extra,", {"ABC", "", "", "5", "GB", "1", "extra", ""}},
        {"BlanksAndTabsKept",
         " A C ,\t1 , 2\t,\t30,G B , 0 ",
         {" A C ", "\t1 ", " 2\t", "\t30", "G B ", " 0 "}},
        {"DisplayForm", "ABC,\t,\t,\t30,\tGB,\t0", {"ABC", "\t", "\t", "\t30", "\tGB", "\t0"}},
        {"OtherBytes",
         std::string("caf\xe9,\x01,,5,FR,\0", 14),
         {"caf\xe9", "\x01", "", "5", "FR", std::string(1, '\0')}},
    };
    // The order matters: entry i has to name the field at position i of the line, since the loops
    // below use one index for this array, for c.fields and for byName.
    const ShareField named[] = {ShareField::Code,        ShareField::BuyTrigger,
                                ShareField::SellTrigger, ShareField::Refresh,
                                ShareField::Country,     ShareField::LastPrice};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShareEntry entry(c.line);
        EXPECT_EQ(entry.Text(), c.line);
        EXPECT_EQ(entry.Fields(), c.fields);
        for (std::size_t i = 0; i < kShareFieldCount; ++i) {
            // Has goes by position alone: "ABC,1,2,5" has fields 0 to 3 but neither Country nor
            // LastPrice, while ",,,,," has all six although each is empty.
            EXPECT_EQ(entry.Has(named[i]), i < c.fields.size()) << i;
            // A missing field reads as "", just like an empty one, so only Has can tell the two
            // apart.
            EXPECT_EQ(entry.Field(named[i]), i < c.fields.size() ? c.fields[i] : "") << i;
        }
        // Has to keep the same order as named, or the comparison by index below would pair the
        // wrong fields.
        const std::vector<std::string> byName = {entry.Code(),        entry.BuyTrigger(),
                                                 entry.SellTrigger(), entry.RefreshText(),
                                                 entry.Country(),     entry.LastPrice()};
        for (std::size_t i = 0; i < kShareFieldCount; ++i)
            EXPECT_EQ(byName[i], entry.Field(named[i])) << i;
    }
    // A default entry is the same as one made from an empty line, down to its single empty field.
    EXPECT_EQ(ShareEntry().Text(), "");
    EXPECT_EQ(ShareEntry().Fields(), Lines{""});
}

// Every line of a file, blank and odd ones included, goes back to the file exactly as it came.
TEST(ShareEntryTest, AListLoadedAsEntriesWritesBackByteForByte) {
    // Nine lines, each ended by CR LF, the last one too. Writing puts CR LF after each entry, so a
    // line here with another ending would not come back byte for byte.
    const std::string bytes =
        "ABC,300.00,,30,GB,0\r\n\r\n   \r\nX\r\nY,1,2,3,4,5,6,7\r\n,,,,,\r\n"
        "\tT,\t1,,\t30,\tUS,\t0\r\n A C ,,, 5 ,G B ,1 \r\n\r\n";
    fakes::FakeFileSystem files;
    fakes::FakeDialogs dialogs;
    ShareListFile file(files, dialogs, "/prog/quotelark.dat");
    files.files[file.Path()] = bytes;

    std::vector<ShareEntry> lstshares;
    EXPECT_EQ(file.LoadShareList(lstshares), 9);
    ASSERT_EQ(lstshares.size(), 9u);
    // Blanks alone are kept as the text of an entry; the line is neither skipped nor trimmed.
    EXPECT_EQ(lstshares[2].Text(), "   ");
    // The final CR LF closes the ninth line, which is empty, and does not open a tenth.
    EXPECT_EQ(lstshares[8].Text(), "");
    EXPECT_EQ(EntryTexts(lstshares), SplitLines(bytes));

    // Emptied first, so that the bytes compared below can only have come from the write.
    files.files[file.Path()] = "";
    EXPECT_TRUE(file.WriteShareList(EntryTexts(lstshares)));
    EXPECT_EQ(files.files[file.Path()], bytes);
    EXPECT_TRUE(dialogs.messages.empty());
}

// Blanks and tabs around the number are ignored, and halves go to the even neighbour: 2.5 gives 2
// and 3.5 gives 4. A negative number is passed on as it is.
TEST(ShareEntryTest, TheMinutesAreThoseOfTheRefreshField) {
    struct Case {
        const char* line;
        // No value means that the field is missing, is not a number, or does not fit 16 bits, as
        // with 40000 against a highest value of 32767. An empty field does have a value, 0.
        std::optional<std::int16_t> minutes;
    } cases[] = {
        {"ABC,,,30,GB,0", 30},
        {"ABC,\t1,,\t7,US,2", 7},
        {"ABC,,, 3 ,GB", 3},
        {"ABC,,,2.5", 2},
        {"ABC,,,3.5,GB,0,extra", 4},
        {"ABC,,,,GB,0", 0},  // an empty refresh text
        {"ABC,,,-5,GB,0", -5},
        {"ABC,1,2", std::nullopt},  // no refresh field
        {"", std::nullopt},
        {"ABC,,,x,GB,0", std::nullopt},
        {"ABC,,,40000,GB,0", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ShareEntry(c.line).Minutes(), c.minutes) << c.line;
}

// The price always lands in the sixth field. Shorter lines are padded with empty fields, so ""
// gets five commas before the price, and whatever follows the sixth field is dropped, as "extra"
// is.
TEST(ShareEntryTest, AnUpdatedEntryHasSixFieldsWithTheNewPrice) {
    struct Case {
        const char* name;
        std::string line;
        std::string rewritten;
    } cases[] = {
        {"Six", "ABC,100,,5,GB,0", "ABC,100,,5,GB,512.50"},
        {"Five", "ABC,,,5,GB", "ABC,,,5,GB,512.50"},
        {"Seven", "ABC,,,5,GB,1,extra", "ABC,,,5,GB,512.50"},
        {"Empty", "", ",,,,,512.50"},
        {"BlanksAndTabsKept", " A C ,\t1, 2 ,\t5,G B,0", " A C ,\t1, 2 ,\t5,G B,512.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShareEntry entry(c.line);
        const ShareEntry updated = entry.WithLastPrice("512.50");
        EXPECT_EQ(updated.Text(), c.rewritten);
        EXPECT_EQ(updated.Fields().size(), kShareFieldCount);
        EXPECT_EQ(updated.LastPrice(), "512.50");
        // Compared with the rewritten line and not with the old one, because padding can change
        // the answer: "" has no refresh field and so no minutes, but ",,,,,512.50" has an empty
        // one, which counts as 0.
        EXPECT_EQ(updated.Minutes(), ShareEntry(c.rewritten).Minutes());
        EXPECT_EQ(entry.Text(), c.line);  // the entry itself stays as it was
    }
}

TEST(ShareEntryTest, EntriesAndTheirTextsInOrder) {
    // The empty line in the middle shows that blank lines keep their place and are not filtered
    // out in either direction.
    const Lines lines = {"B,,,5,GB,0", "", "A"};
    const std::vector<ShareEntry> entries = ShareEntries(lines);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Code(), "B");
    EXPECT_EQ(EntryTexts(entries), lines);
    // Equality follows the content, so an entry made from a blank line equals a default one.
    EXPECT_TRUE(entries[1] == ShareEntry());
    EXPECT_FALSE(entries[0] == entries[2]);
}

}  // namespace
}  // namespace quotelark
