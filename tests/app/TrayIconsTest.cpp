#include "app/TrayIcons.h"

#include <gtest/gtest.h>

#include "Fakes.h"

namespace quotelark {
namespace {

using fakes::FakeTray;

class TrayIconsTest : public ::testing::Test {
  protected:
    FakeTray tray;
    TrayIcons icons{tray, "/opt/quotelark/"};
};

TEST_F(TrayIconsTest, AddTrayIconFillsTheRecordAndShowsTheProgramPictureWithTheWaitingTip) {
    icons.NewTable(3);
    icons.AddTrayIcon(2);

    const TrayIconRecord& record = icons.IconTable()[2];
    EXPECT_EQ(record.cbSize, 88u);
    EXPECT_EQ(record.uID, 2u);
    EXPECT_EQ(record.uFlags, 7u);
    EXPECT_EQ(record.uCallbackMessage, 512u);
    EXPECT_EQ(record.hIcon, FakeTray::kProgramPicture);
    EXPECT_EQ(record.Tip(), "Waiting for Connection");
    // The field: text, one NUL, then blanks to the end.
    EXPECT_EQ(record.szTip[22], '\0');
    EXPECT_EQ(record.szTip[63], ' ');

    ASSERT_EQ(tray.calls.size(), 1u);
    EXPECT_EQ(tray.calls[0].op, FakeTray::Op::Add);
    EXPECT_EQ(tray.calls[0].index, 2);
    EXPECT_EQ(tray.calls[0].tip, "Waiting for Connection");
    // The other records stay zero.
    EXPECT_EQ(icons.IconTable()[0].cbSize, 0u);
}

TEST_F(TrayIconsTest, NewTableStartsEveryRecordAtZero) {
    icons.NewTable(2);
    icons.AddTrayIcon(0);
    icons.NewTable(1);
    ASSERT_EQ(icons.IconTable().size(), 1u);
    EXPECT_EQ(icons.IconTable()[0].cbSize, 0u);
    EXPECT_EQ(icons.IconTable()[0].Tip(), "");
}

struct TipCase {
    const char* name;
    std::string text;
    std::string shown;
};

class TipCut : public ::testing::TestWithParam<TipCase> {};

TEST_P(TipCut, TheFieldKeepsAtMost63Bytes) {
    FakeTray tray;
    TrayIcons icons(tray, "/opt/quotelark/");
    icons.NewTable(1);
    icons.AddTrayIcon(0);
    icons.SetTrayStatus(0, GetParam().text);
    EXPECT_EQ(icons.IconTable()[0].Tip(), GetParam().shown);
    EXPECT_EQ(tray.calls.back().tip, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Tips, TipCut,
    ::testing::Values(TipCase{"Empty", "", ""},
                      TipCase{"Exactly63", std::string(63, 'a'), std::string(63, 'a')},
                      TipCase{"Of64", std::string(64, 'b'), std::string(63, 'b')},
                      TipCase{"Of200", std::string(62, 'c') + "XYZ" + std::string(135, 'd'),
                              std::string(62, 'c') + "X"},
                      // "é" is two bytes and would straddle the 63rd: it goes whole.
                      TipCase{"NoHalfCharacter", std::string(62, 'e') + "\xC3\xA9" + "f",
                              std::string(62, 'e')},
                      TipCase{"WholeCharacterFits", std::string(61, 'g') + "\xC3\xA9" + "h",
                              std::string(61, 'g') + "\xC3\xA9"},
                      TipCase{"EmbeddedNul", std::string("12.5 BHP\0secret", 15), "12.5 BHP"}),
    [](const auto& info) { return info.param.name; });

TEST_F(TrayIconsTest, SetTrayStatusShowsThePictureLoadedLastForWhicheverShare) {
    icons.NewTable(2);
    icons.AddTrayIcon(0);
    icons.AddTrayIcon(1);

    icons.LoadStatusIcon("arw05up.ico");
    icons.SetTrayStatus(0, "up");
    icons.SetTrayStatus(1, "also up");

    EXPECT_EQ(tray.PictureName(tray.LastCall(0)->picture), "arw05up.ico");
    EXPECT_EQ(tray.PictureName(tray.LastCall(1)->picture), "arw05up.ico");
    EXPECT_EQ(tray.pictureNames.begin()->second, "/opt/quotelark/arw05up.ico");
    EXPECT_EQ(tray.LastCall(1)->op, FakeTray::Op::Modify);
    EXPECT_EQ(icons.IconTable()[1].hIcon, icons.Image1());
}

// The label follows the tip: code and price of a price tip, none in an error or waiting state, the
// last price while an update runs; a tip cut short by its field still labels the code and price.
TEST_F(TrayIconsTest, TheLabelFollowsTheTip) {
    icons.NewTable(2);
    icons.AddTrayIcon(0);
    icons.AddTrayIcon(1);
    EXPECT_EQ(tray.labels[0], "");

    icons.SetTrayStatus(0, "1063.82 - (LARK) - Updated 09:41");
    icons.SetTrayStatus(1, "Last Update:  Error ... Not Found");
    EXPECT_EQ(tray.labels[0], "LARK 1063.82");
    EXPECT_EQ(tray.labels[1], "");

    // An update in progress keeps the last price; its outcome replaces it.
    icons.SetTrayStatus(0, "Downloading Share Data");
    EXPECT_EQ(tray.labels[0], "LARK 1063.82");
    icons.SetTrayStatus(0, "Getting Share Price Graph");
    EXPECT_EQ(tray.labels[0], "LARK 1063.82");
    icons.SetTrayStatus(0, "Last Update:  Cannot find share value");
    EXPECT_EQ(tray.labels[0], "");
    icons.SetTrayStatus(0, "Waiting for Connection!");
    EXPECT_EQ(tray.labels[0], "");

    const std::string code(40, 'K');
    icons.SetTrayStatus(1, "12.5 - (" + code + ") - Updated 09:41");
    EXPECT_EQ(icons.IconTable()[1].Tip().size(), 63u);
    EXPECT_EQ(tray.labels[1], code + " 12.5");

    icons.AddTrayIcon(0);  // added again: waiting, no label
    EXPECT_EQ(tray.labels[0], "");
}

// The day's move joins the label as a per cent and the tooltip's second line, beside a price tip
// only; the tip stays the same.
TEST_F(TrayIconsTest, TheDaysMoveJoinsTheLabelAndTheSecondLine) {
    icons.NewTable(2);
    icons.AddTrayIcon(0);
    icons.AddTrayIcon(1);
    EXPECT_EQ(tray.subtitles[0], "");

    icons.SetDayMove(0, DayMove{"-4.52", "-0.41%"});
    icons.SetTrayStatus(0, "1087.46 - (LARK) - Updated 09:41");
    EXPECT_EQ(icons.IconTable()[0].Tip(), "1087.46 - (LARK) - Updated 09:41");
    EXPECT_EQ(tray.labels[0], "LARK 1087.46 -0.41%");
    EXPECT_EQ(tray.subtitles[0], "Today: -4.52 (-0.41%)");

    // While the next update runs both stay; a price without a known move shows the price alone.
    icons.SetTrayStatus(0, "Downloading Share Data");
    EXPECT_EQ(tray.labels[0], "LARK 1087.46 -0.41%");
    EXPECT_EQ(tray.subtitles[0], "Today: -4.52 (-0.41%)");
    icons.SetDayMove(0, std::nullopt);
    icons.SetTrayStatus(0, "1090.00 - (LARK) - Updated 09:42");
    EXPECT_EQ(tray.labels[0], "LARK 1090.00");
    EXPECT_EQ(tray.subtitles[0], "");

    // An error tip has neither, whatever move was known; another share's move is its own.
    icons.SetDayMove(0, DayMove{"+1.00", "+0.09%"});
    icons.SetTrayStatus(0, "Last Update:  Cannot find share value");
    EXPECT_EQ(tray.labels[0], "");
    EXPECT_EQ(tray.subtitles[0], "");
    icons.SetTrayStatus(1, "12.5 - (WREN) - Updated 09:41");
    EXPECT_EQ(tray.labels[1], "WREN 12.5");
    icons.SetDayMove(7, DayMove{"+1.00", "+0.09%"});  // no such icon: ignored
}

// Beside a tip that does not say which share it is about, the second line names the share; the
// tip itself stays as it is.
TEST_F(TrayIconsTest, TheSecondLineNamesTheShareOfATipThatDoesNot) {
    icons.NewTable(2);
    icons.SetShareCode(0, "LARK");
    icons.SetShareCode(1, "WREN");
    icons.AddTrayIcon(0);
    icons.AddTrayIcon(1);
    EXPECT_EQ(tray.subtitles[0], "LARK: Waiting for Connection");
    EXPECT_EQ(tray.subtitles[1], "WREN: Waiting for Connection");

    icons.SetTrayStatus(0, "Last Update:  Cannot find share value");
    EXPECT_EQ(icons.IconTable()[0].Tip(), "Last Update:  Cannot find share value");
    EXPECT_EQ(tray.subtitles[0], "LARK: Last Update:  Cannot find share value");
    icons.SetTrayStatus(0, "Downloading Share Data");  // a progress tip leaves it
    EXPECT_EQ(tray.subtitles[0], "LARK: Last Update:  Cannot find share value");
    // A price tip names its share itself.
    icons.SetTrayStatus(0, "1090.00 - (LARK) - Updated 09:42");
    EXPECT_EQ(tray.subtitles[0], "");
    icons.SetDayMove(1, DayMove{"+1.00", "+0.09%"});
    icons.SetTrayStatus(1, "12.5 - (WREN) - Updated 09:41");
    EXPECT_EQ(tray.subtitles[1], "Today: +1.00 (+0.09%)");

    // A table made anew knows no codes until it is told them.
    icons.NewTable(1);
    icons.AddTrayIcon(0);
    EXPECT_EQ(tray.subtitles[0], "");
}

TEST_F(TrayIconsTest, AMissingIconFileKeepsThePreviousPicture) {
    tray.missingFiles.insert("/opt/quotelark/buy.ico");
    icons.NewTable(1);
    icons.AddTrayIcon(0);

    icons.LoadStatusIcon("arw05dn.ico");
    icons.LoadStatusIcon("buy.ico");
    icons.SetTrayStatus(0, "down");

    EXPECT_EQ(tray.PictureName(tray.LastCall(0)->picture), "arw05dn.ico");
}

TEST_F(TrayIconsTest, BeforeAnyPictureIsLoadedTheTipChangeShowsNoPicture) {
    tray.missingFiles.insert("/opt/quotelark/mipac.ico");
    icons.NewTable(1);
    icons.AddTrayIcon(0);
    icons.LoadStatusIcon("mipac.ico");
    icons.SetTrayStatus(0, "Downloading Share Data");
    EXPECT_EQ(tray.LastCall(0)->picture, kNoPicture);
}

TEST_F(TrayIconsTest, RemoveTrayIconsTakesEveryIconOffAndKeepsTheRecords) {
    icons.NewTable(3);
    for (int i = 0; i < 3; ++i) icons.AddTrayIcon(i);
    tray.calls.clear();

    icons.RemoveTrayIcons();

    ASSERT_EQ(tray.calls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tray.calls[i].op, FakeTray::Op::Delete);
        EXPECT_EQ(tray.calls[i].index, i);
    }
    EXPECT_EQ(icons.IconTable().size(), 3u);
    EXPECT_EQ(icons.IconTable()[1].Tip(), "Waiting for Connection");
}

TEST_F(TrayIconsTest, AnIndexOutsideTheTableTouchesNoIcon) {
    icons.NewTable(1);
    icons.AddTrayIcon(1);
    icons.AddTrayIcon(-1);
    icons.SetTrayStatus(5, "x");
    EXPECT_TRUE(tray.calls.empty());
}

TEST(TrayAvailable, ADesktopWithoutANotificationAreaIsToldClearly) {
    FakeTray tray;
    fakes::FakeDialogs dialogs;
    EXPECT_TRUE(CheckTrayAvailable(tray, dialogs));
    EXPECT_TRUE(dialogs.messages.empty());

    tray.available = false;
    EXPECT_FALSE(CheckTrayAvailable(tray, dialogs));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Quotelark");
    EXPECT_EQ(dialogs.messages[0].style, MessageStyle::Critical);
    EXPECT_NE(dialogs.messages[0].text.find("notification area"), std::string::npos);
}

}  // namespace
}  // namespace quotelark
