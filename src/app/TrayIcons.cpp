#include "app/TrayIcons.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "quotes/PriceRules.h"

namespace quotelark {

std::string CutTip(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    constexpr std::size_t kMaxTip = TrayIconRecord::kTipField - 1;
    if (text.size() <= kMaxTip) return std::string(text);
    std::size_t end = kMaxTip;
    // Back off over continuation bytes so that no character is cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::string TrayIconRecord::Tip() const { return std::string(szTip.data()); }

void TrayIconRecord::SetTip(std::string_view text) {
    std::string cut = CutTip(text);
    szTip.fill(' ');
    std::memcpy(szTip.data(), cut.data(), cut.size());
    szTip[cut.size()] = '\0';
}

TrayIcons::TrayIcons(TrayHost& host, std::string programFolder)
    : host_(host), programFolder_(std::move(programFolder)) {}

void TrayIcons::NewTable(int count) {
    iconTable_.assign(static_cast<std::size_t>(std::max(count, 0)), {});
    dayMoves_.assign(iconTable_.size(), std::nullopt);
    codes_.assign(iconTable_.size(), std::string());
}

bool TrayIcons::InTable(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < iconTable_.size();
}

void TrayIcons::AddTrayIcon(int index) {
    if (!InTable(index)) return;
    TrayIconRecord& record = iconTable_[static_cast<std::size_t>(index)];
    record.hIcon = host_.ProgramPicture();
    record.SetTip(kWaitingTip);
    record.uCallbackMessage = TrayIconRecord::kCallbackMessage;
    record.uFlags = TrayIconRecord::kFlags;
    record.uID = static_cast<std::uint32_t>(index);
    record.cbSize = TrayIconRecord::kRecordSize;
    host_.AddIcon(index, record.hIcon, record.Tip());
    host_.SetLabel(index, "");
    host_.SetSubtitle(index, Naming(index, kWaitingTip));
}

void TrayIcons::SetShareCode(int index, std::string code) {
    if (InTable(index)) codes_[static_cast<std::size_t>(index)] = std::move(code);
}

std::string TrayIcons::Naming(int index, const std::string& tip) const {
    const std::string& code = codes_[static_cast<std::size_t>(index)];
    return code.empty() ? std::string() : code + ": " + tip;
}

void TrayIcons::SetTrayStatus(int index, const std::string& text) {
    if (!InTable(index)) return;
    TrayIconRecord& record = iconTable_[static_cast<std::size_t>(index)];
    record.SetTip(text);
    record.hIcon = image1_;
    host_.ModifyIcon(index, record.hIcon, record.Tip());
    // Read from the whole text, so that a tip cut short still labels its code and price. While an
    // update runs the label keeps the last price, so a panel that draws it does not blink.
    if (IsProgressTip(text)) return;
    std::string label = TipLabel(text);
    const std::optional<DayMove>& move = dayMoves_[static_cast<std::size_t>(index)];
    const bool moved = !label.empty() && move.has_value();
    if (moved) label += " " + move->percent;
    host_.SetLabel(index, CutTip(label));
    if (moved)
        host_.SetSubtitle(index, "Today: " + move->change + " (" + move->percent + ")");
    else
        host_.SetSubtitle(index, label.empty() ? Naming(index, text) : std::string());
}

void TrayIcons::SetDayMove(int index, const std::optional<DayMove>& move) {
    if (InTable(index)) dayMoves_[static_cast<std::size_t>(index)] = move;
}

void TrayIcons::LoadStatusIcon(const std::string& name) {
    PictureHandle picture = host_.LoadPicture(programFolder_ + name);
    if (picture != kNoPicture) image1_ = picture;
}

void TrayIcons::RemoveTrayIcons() {
    for (std::size_t i = 0; i < iconTable_.size(); ++i) host_.DeleteIcon(static_cast<int>(i));
}

bool CheckTrayAvailable(TrayHost& host, Dialogs& dialogs) {
    if (host.Available()) return true;
    dialogs.Message(kNoTrayMessage, kProgramTitle, MessageStyle::Critical);
    return false;
}

}  // namespace quotelark
