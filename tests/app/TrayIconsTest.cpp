// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayIcons.h"

#include <gtest/gtest.h>

#include "Fakes.h"

namespace quotelark {
namespace {

using fakes::FakeTray;

ShareStatus Step(StatusKind kind, std::vector<std::string> pictures = {}) {
    ShareStatus status;
    status.kind = kind;
    status.pictures = std::move(pictures);
    return status;
}

// A complete update's status, updated at 09:41.
ShareStatus Price(std::string price, std::string code, std::optional<DayMove> move = {},
                  QuoteOrigin origin = {}) {
    ShareStatus status = Step(StatusKind::Price);
    status.price = std::move(price);
    status.shareCode = std::move(code);
    status.updatedAt = {9, 41, 0};
    status.timeSeparator = ":";
    status.dayMove = std::move(move);
    status.origin = std::move(origin);
    return status;
}

class TrayIconsTest : public ::testing::Test {
  protected:
    FakeTray tray;
    fakes::FakeClock clock;
    TrayIcons icons{tray, "/opt/quotelark/", clock};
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

// The price tip of a price, with no code, at 09:41: the price and 21 characters.
struct TipCase {
    const char* name;
    std::string price;
    std::string shown;
};

class TipCut : public ::testing::TestWithParam<TipCase> {};

TEST_P(TipCut, TheFieldKeepsAtMost63Bytes) {
    FakeTray tray;
    fakes::FakeClock clock;
    TrayIcons icons(tray, "/opt/quotelark/", clock);
    icons.NewTable(1);
    icons.AddTrayIcon(0);
    icons.SetTrayStatus(0, Price(GetParam().price, ""));
    EXPECT_EQ(icons.IconTable()[0].Tip(), GetParam().shown);
    EXPECT_EQ(tray.calls.back().tip, GetParam().shown);
}

const std::string kRest = " - () - Updated 09:41";

INSTANTIATE_TEST_SUITE_P(
    Tips, TipCut,
    ::testing::Values(
        TipCase{"Empty", "", kRest},
        TipCase{"Exactly63", std::string(42, 'a'), std::string(42, 'a') + kRest},
        TipCase{"Of64", std::string(43, 'b'), std::string(43, 'b') + " - () - Updated 09:4"},
        TipCase{"Of200", std::string(62, 'c') + "XYZ" + std::string(135, 'd'),
                std::string(62, 'c') + "X"},
        // "é" is two bytes and would straddle the 63rd: it goes whole.
        TipCase{"NoHalfCharacter", std::string(62, 'e') + "\xC3\xA9" + "f", std::string(62, 'e')},
        TipCase{"WholeCharacterFits", std::string(61, 'g') + "\xC3\xA9" + "h",
                std::string(61, 'g') + "\xC3\xA9"},
        TipCase{"EmbeddedNul", std::string("12.5 BHP\0secret", 15), "12.5 BHP"}),
    [](const auto& info) { return info.param.name; });

TEST_F(TrayIconsTest, SetTrayStatusShowsThePictureLoadedLastForWhicheverShare) {
    icons.NewTable(2);
    icons.AddTrayIcon(0);
    icons.AddTrayIcon(1);

    icons.SetTrayStatus(0, Step(StatusKind::GettingChart, {"arw05up.ico"}));
    icons.SetTrayStatus(1, Step(StatusKind::Offline));

    EXPECT_EQ(tray.PictureName(tray.LastCall(0)->picture), "arw05up.ico");
    EXPECT_EQ(tray.PictureName(tray.LastCall(1)->picture), "arw05up.ico");
    EXPECT_EQ(tray.pictureNames.begin()->second, "/opt/quotelark/arw05up.ico");
    EXPECT_EQ(tray.LastCall(1)->op, FakeTray::Op::Modify);
    EXPECT_EQ(icons.IconTable()[1].hIcon, icons.Image1());
}

// The label follows the status: code and price of a complete update, none in an error or waiting
// state, the last price while an update runs; a tip cut short by its field still labels the code
// and price.
TEST_F(TrayIconsTest, TheLabelFollowsTheStatus) {
    icons.NewTable(2);
    icons.AddTrayIcon(0);
    icons.AddTrayIcon(1);
    EXPECT_EQ(tray.labels[0], "");

    icons.SetTrayStatus(0, Price("1063.82", "LARK"));
    icons.SetTrayStatus(1, Step(StatusKind::NotFound));
    EXPECT_EQ(icons.IconTable()[0].Tip(), "1063.82 - (LARK) - Updated 09:41");
    EXPECT_EQ(tray.labels[0], "LARK 1063.82");
    EXPECT_EQ(tray.labels[1], "");

    // An update in progress keeps the last price; its outcome replaces it.
    icons.SetTrayStatus(0, Step(StatusKind::Downloading));
    EXPECT_EQ(tray.labels[0], "LARK 1063.82");
    icons.SetTrayStatus(0, Step(StatusKind::GettingChart));
    EXPECT_EQ(tray.labels[0], "LARK 1063.82");
    icons.SetTrayStatus(0, Step(StatusKind::NoPrice));
    EXPECT_EQ(tray.labels[0], "");
    icons.SetTrayStatus(0, Step(StatusKind::Offline));
    EXPECT_EQ(tray.labels[0], "");

    const std::string code(40, 'K');
    icons.SetTrayStatus(1, Price("12.5", code));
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

    icons.SetTrayStatus(0, Price("1087.46", "LARK", DayMove{"-4.52", "-0.41%"}));
    EXPECT_EQ(icons.IconTable()[0].Tip(), "1087.46 - (LARK) - Updated 09:41");
    EXPECT_EQ(tray.labels[0], "LARK 1087.46 -0.41%");
    EXPECT_EQ(tray.subtitles[0], "Today: -4.52 (-0.41%)");

    // While the next update runs both stay; a price without a known move shows the price alone.
    icons.SetTrayStatus(0, Step(StatusKind::Downloading));
    EXPECT_EQ(tray.labels[0], "LARK 1087.46 -0.41%");
    EXPECT_EQ(tray.subtitles[0], "Today: -4.52 (-0.41%)");
    icons.SetTrayStatus(0, Price("1090.00", "LARK"));
    EXPECT_EQ(tray.labels[0], "LARK 1090.00");
    EXPECT_EQ(tray.subtitles[0], "");

    // An error tip has neither, whatever move was known; another share's move is its own.
    ShareStatus failed = Step(StatusKind::NoPrice);
    failed.dayMove = DayMove{"+1.00", "+0.09%"};
    icons.SetTrayStatus(0, failed);
    EXPECT_EQ(tray.labels[0], "");
    EXPECT_EQ(tray.subtitles[0], "");
    icons.SetTrayStatus(1, Price("12.5", "WREN"));
    EXPECT_EQ(tray.labels[1], "WREN 12.5");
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

    icons.SetTrayStatus(0, Step(StatusKind::NoPrice));
    EXPECT_EQ(icons.IconTable()[0].Tip(), "Last Update:  Cannot find share value");
    EXPECT_EQ(tray.subtitles[0], "LARK: Last Update:  Cannot find share value");
    icons.SetTrayStatus(0, Step(StatusKind::Downloading));  // a progress tip leaves it
    EXPECT_EQ(tray.subtitles[0], "LARK: Last Update:  Cannot find share value");
    // A price tip names its share itself.
    icons.SetTrayStatus(0, Price("1090.00", "LARK"));
    EXPECT_EQ(tray.subtitles[0], "");
    icons.SetTrayStatus(1, Price("12.5", "WREN", DayMove{"+1.00", "+0.09%"}));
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

    ShareStatus down = Price("9", "LARK");
    down.pictures = {"arw05dn.ico", "buy.ico"};
    icons.SetTrayStatus(0, down);

    EXPECT_EQ(tray.PictureName(tray.LastCall(0)->picture), "arw05dn.ico");
}

TEST_F(TrayIconsTest, BeforeAnyPictureIsLoadedTheTipChangeShowsNoPicture) {
    tray.missingFiles.insert("/opt/quotelark/mipac.ico");
    icons.NewTable(1);
    icons.AddTrayIcon(0);
    icons.SetTrayStatus(0, Step(StatusKind::Downloading, {"mipac.ico"}));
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
    icons.SetTrayStatus(5, Price("1", "X"));
    EXPECT_TRUE(tray.calls.empty());
}

// The second line tells where the price came from and how long ago, as far as the status knows;
// the age is counted when the status is set, by the tray's clock.
TEST_F(TrayIconsTest, TheSecondLineTellsTheSourceAndTheAgeWhenTheStatusIsSet) {
    icons.NewTable(1);
    icons.SetShareCode(0, "LARK");
    icons.AddTrayIcon(0);
    const QuoteOrigin origin{"Twelve Data", clock.unixNow - 180};
    icons.SetTrayStatus(0, Price("1087.46", "LARK", DayMove{"-4.52", "-0.41%"}, origin));
    EXPECT_EQ(tray.subtitles[0], "Today: -4.52 (-0.41%) \xC2\xB7 Twelve Data, 3 min ago");
    EXPECT_EQ(icons.IconTable()[0].Tip(), "1087.46 - (LARK) - Updated 09:41");
    EXPECT_EQ(tray.labels[0], "LARK 1087.46 -0.41%");

    // Later steps of the next update leave it; its outcome counts anew.
    clock.unixNow += 3600;
    icons.SetTrayStatus(0, Step(StatusKind::Downloading));
    EXPECT_EQ(tray.subtitles[0], "Today: -4.52 (-0.41%) \xC2\xB7 Twelve Data, 3 min ago");
    icons.SetTrayStatus(0, Price("1087.46", "LARK", {}, origin));
    EXPECT_EQ(tray.subtitles[0], "Twelve Data, 1 h ago");
}

struct TextsCase {
    ShareStatus status;
    std::optional<std::string> label;  // nothing: left as it was
    std::optional<std::string> subtitle;
};

TEST(ShownTextsTest, TheLabelAndTheSecondLineOfEachStatusBesideItsTip) {
    const std::int64_t now = 1'798'812'300;
    const auto nothing = std::nullopt;
    const auto asked = [&](std::string source, std::optional<std::int64_t> ago) {
        return QuoteOrigin{std::move(source),
                           ago ? std::optional<std::int64_t>(now - *ago) : std::nullopt};
    };
    const DayMove move{"-4.52", "-0.41%"};
    ShareStatus sell = Price("512.50", "ABC");
    sell.alert = Alert::Sell;
    sell.pictures = {"arw05up.ico", "sell.ico"};
    const std::string today = "Today: -4.52 (-0.41%) \xC2\xB7 ";
    const TextsCase cases[] = {
        // The steps that say nothing of the price leave the label and the second line.
        {Step(StatusKind::Downloading), nothing, nothing},
        {Step(StatusKind::GettingChart), nothing, nothing},
        // The others without a price: no label, the listed code and the tip.
        {Step(StatusKind::Offline), "", "LARK: Waiting for Connection!"},
        {Step(StatusKind::NotFound), "", "LARK: Last Update:  Error ... Not Found"},
        {Step(StatusKind::NoPrice), "", "LARK: Last Update:  Cannot find share value"},
        // A price, with what is known of its day and its origin.
        {Price("1063.82", "LARK"), "LARK 1063.82", ""},
        {sell, "ABC 512.50", ""},
        {Price("1087.46", "LARK", move), "LARK 1087.46 -0.41%", "Today: -4.52 (-0.41%)"},
        {Price("1", "LARK", move, asked("Twelve Data", 180)), "LARK 1 -0.41%",
         today + "Twelve Data, 3 min ago"},
        {Price("2", "LARK", move, asked("Finnhub", nothing)), "LARK 2 -0.41%", today + "Finnhub"},
        {Price("3", "LARK", move, asked("", 7200)), "LARK 3 -0.41%", today + "2 h ago"},
        {Price("7", "WREN", nothing, asked("Alpha Vantage", 20)), "WREN 7",
         "Alpha Vantage, just now"},
        {Price("8", "WREN", nothing, asked("\t\x01Yahoo\r\n ", nothing)), "WREN 8", "Yahoo"},
        // The label leaves out blanks around the code and the price, and control characters;
        // whatever else they hold stays as it is.
        {Price("  7.5\t", " WREN "), "WREN 7.5", ""},
        {Price("9\r\n.5", "K\x01T"), "KT 9.5", ""},
        {Price("12.5", "A - (B"), "A - (B 12.5", ""},
        // No label when the code or the price is empty: the second line names the share.
        {Price("", "LARK", move, asked("Twelve Data", 60)), "", "LARK:  - (LARK) - Updated 09:41"},
        {Price(" \t", "LARK"), "", "LARK:  \t - (LARK) - Updated 09:41"},
        {Price("1.00", ""), "", "LARK: 1.00 - () - Updated 09:41"},
    };
    for (const TextsCase& c : cases) {
        const TrayTexts texts = ShownTexts(c.status, "LARK", now);
        EXPECT_EQ(texts.tip, StatusTip(c.status));  // the tip, whatever else is shown
        EXPECT_EQ(texts.label, c.label) << texts.tip;
        EXPECT_EQ(texts.subtitle, c.subtitle) << texts.tip;
    }
    // Without a listed code the second line beside a tip that does not name the share is empty.
    EXPECT_EQ(ShownTexts(Step(StatusKind::NoPrice), "", now).subtitle, "");
}

TEST(AgeTextTest, JustNowThenMinutesHoursAndDays) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {-3600, "just now"},  // a clock behind the source's
        {0, "just now"},     {59, "just now"},     {60, "1 min ago"},          {119, "1 min ago"},
        {180, "3 min ago"},  {3599, "59 min ago"}, {3600, "1 h ago"},          {7199, "1 h ago"},
        {86399, "23 h ago"}, {86400, "1 d ago"},   {3 * 86400 + 5, "3 d ago"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(AgeText(seconds), text) << seconds;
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
