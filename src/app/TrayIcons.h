// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Version.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/TrayHost.h"
#include "quotes/StatusDisplay.h"

namespace quotelark {

// What the notification area is told about one share's icon. The tip field holds the text and
// its terminating NUL within 64 characters, so a longer text keeps its first 63 characters.
struct TrayIconRecord {
    static constexpr std::uint32_t kRecordSize = 88;
    static constexpr std::uint32_t kFlags = 7;              // message + icon + tip
    static constexpr std::uint32_t kCallbackMessage = 512;  // mouse notifications
    static constexpr std::size_t kTipField = 64;

    std::uint32_t cbSize = 0;
    std::uint32_t uID = 0;  // the share index; the host routes the icon's mouse events by it
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    PictureHandle hIcon = kNoPicture;
    std::array<char, kTipField> szTip{};

    // The tip as the field holds it: the text up to its NUL.
    std::string Tip() const;
    void SetTip(std::string_view text);
};

// The tip text as the record's field keeps it: at most 63 bytes, never ending inside a
// character of several bytes, and nothing from an embedded NUL on.
std::string CutTip(std::string_view text);

// What a share's icon shows for a status, beside its tip. label and subtitle are nothing where
// they stay as they were (while an update runs, so that a panel does not blink).
struct TrayTexts {
    std::string tip;  // whole: the record's field cuts it
    std::optional<std::string> label;
    std::optional<std::string> subtitle;

    bool operator==(const TrayTexts&) const = default;
};

// The texts of a status. The label is the code and the price of a complete update, with the
// day's move in per cent when it is known ("LARK 1087.46 -0.41%"; blanks around the code and the
// price and control characters left out; none when either is empty), none for any other status.
// The tooltip's second line beside a price is the day's move and where the price came from, as
// far as they are known: "Today: -4.52 (-0.41%) · Twelve Data, 3 min ago", its age counted
// to now (seconds since 1970 UTC); beside any other status (and a price without a label) it is
// the share's code as the list names it and the tip, "LARK: Last Update:  Cannot find share
// value" ("" when the code is).
TrayTexts ShownTexts(const ShareStatus& status, std::string_view listedCode, std::int64_t now);

// How long ago something was, for people: "just now" under a minute (and for a time still to
// come), then "1 min ago", "59 min ago", "1 h ago", "23 h ago", "1 d ago".
std::string AgeText(std::int64_t seconds);

// The share icons in the notification area and the status picture shared by all shares.
class TrayIcons : public StatusDisplay {
  public:
    static constexpr const char* kWaitingTip = "Waiting for Connection";

    // programFolder ends with '/'; status icon files are looked up there. The clock tells the
    // age of a price when its status is set.
    TrayIcons(TrayHost& host, std::string programFolder, Clock& clock);

    // Makes IconTable anew with count records, all fields zero.
    void NewTable(int count);

    // The code of the share whose icon index is; the tooltip's second line names it beside a
    // tip that does not ("LARK: Waiting for Connection"). "" for none.
    void SetShareCode(int index, std::string code);
    // Shows share index's icon with the program's own picture and the waiting tip, and the
    // share's code with that tip as the tooltip's second line.
    void AddTrayIcon(int index);
    // Takes the status's pictures into Image1 in order, then gives share index's icon the
    // status's tip and the picture that Image1 holds now, and its label and second line
    // (ShownTexts).
    void SetTrayStatus(int index, const ShareStatus& status) override;
    // Takes the icon file of the program folder into Image1; a file that is missing or is no
    // picture leaves Image1 as it was.
    void LoadStatusIcon(const std::string& name);
    // Takes every icon of the table off the notification area; the records stay.
    void RemoveTrayIcons();

    const std::vector<TrayIconRecord>& IconTable() const { return iconTable_; }
    PictureHandle Image1() const { return image1_; }

  private:
    bool InTable(int index) const;

    TrayHost& host_;
    std::string programFolder_;
    Clock& clock_;
    std::vector<TrayIconRecord> iconTable_;
    std::vector<std::string> codes_;  // one per record
    PictureHandle image1_ = kNoPicture;
};

// Says so when the desktop has no notification area, where the share icons would live.
// Returns whether the program can go on.
bool CheckTrayAvailable(TrayHost& host, Dialogs& dialogs);

inline constexpr const char* kNoTrayMessage =
    "Quotelark shows its shares as icons in the notification area (system tray), and this "
    "desktop has none.  Start a desktop with a notification area, then launch Quotelark again.";

}  // namespace quotelark
