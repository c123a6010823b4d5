#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Version.h"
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

// The share icons in the notification area and the status picture shared by all shares.
class TrayIcons : public StatusDisplay {
  public:
    static constexpr const char* kWaitingTip = "Waiting for Connection";

    // programFolder ends with '/'; status icon files are looked up there.
    TrayIcons(TrayHost& host, std::string programFolder);

    // Makes IconTable anew with count records, all fields zero.
    void NewTable(int count);

    // The code of the share whose icon index is; the tooltip's second line names it beside a
    // tip that does not ("LARK: Waiting for Connection"). "" for none.
    void SetShareCode(int index, std::string code);
    // Shows share index's icon with the program's own picture and the waiting tip, and the
    // share's code with that tip as the tooltip's second line.
    void AddTrayIcon(int index);
    // Gives share index's icon the tip and the picture that Image1 holds now, and the label of
    // the tip (the code and the price of a price tip, with the day's move in per cent when it
    // is known: "LARK 1087.46 -0.41%"; else none) and the tooltip's second line ("Today: -4.52
    // (-0.41%)" beside a price tip with a known move, none beside one without; beside any other
    // tip the share's code and the tip, "LARK: Last Update:  Cannot find share value"). A
    // progress tip leaves the label and the second line as they were, so that a panel does not
    // blink.
    void SetTrayStatus(int index, const std::string& text) override;
    // The day's move for share index's next price tip.
    void SetDayMove(int index, const std::optional<DayMove>& move) override;
    // Takes the icon file of the program folder into Image1; a file that is missing or is no
    // picture leaves Image1 as it was.
    void LoadStatusIcon(const std::string& name) override;
    // Takes every icon of the table off the notification area; the records stay.
    void RemoveTrayIcons();

    const std::vector<TrayIconRecord>& IconTable() const { return iconTable_; }
    PictureHandle Image1() const { return image1_; }

  private:
    bool InTable(int index) const;

    TrayHost& host_;
    std::string programFolder_;
    std::vector<TrayIconRecord> iconTable_;
    // The second line beside a tip that does not name the share.
    std::string Naming(int index, const std::string& tip) const;

    std::vector<std::optional<DayMove>> dayMoves_;  // one per record
    std::vector<std::string> codes_;                // one per record
    PictureHandle image1_ = kNoPicture;
};

// Says so when the desktop has no notification area, where the share icons would live.
// Returns whether the program can go on.
bool CheckTrayAvailable(TrayHost& host, Dialogs& dialogs);

inline constexpr const char* kNoTrayMessage =
    "Quotelark shows its shares as icons in the notification area (system tray), and this "
    "desktop has none.  Start a desktop with a notification area, then launch Quotelark again.";

}  // namespace quotelark
