// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayIcons.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quotelark {

// Words a share's status and puts it, with a picture, on the share's notification-area icon.
// ShownTexts and its helpers work from their arguments alone, while TrayIcons keeps the records,
// the listed codes and one picture handle that the icons share. NewTable has to come first, since
// an index outside the table reaches no icon. SetShareCode belongs between NewTable and
// AddTrayIcon: it only stores the code, and the tooltip's second line picks it up the next time an
// icon is added or its status set.
std::string CutTip(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    constexpr std::size_t kMaxTip = TrayIconRecord::kTipField - 1;
    if (text.size() <= kMaxTip) return std::string(text);
    // text[63] is the first byte that does not fit. If it continues a two-byte character begun at
    // 62, end drops to 62 and the whole character goes.
    std::size_t end = kMaxTip;
    // Back off over continuation bytes so that no character is cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::string TrayIconRecord::Tip() const { return std::string(szTip.data()); }

void TrayIconRecord::SetTip(std::string_view text) {
    std::string cut = CutTip(text);
    // The field is blanked first so that nothing of a longer earlier tip stays behind the NUL.
    // CutTip returns at most 63 bytes, which keeps the NUL within the 64.
    szTip.fill(' ');
    std::memcpy(szTip.data(), cut.data(), cut.size());
    szTip[cut.size()] = '\0';
}

namespace {

// "Twelve Data, 3 min ago", as much of it as is known.
std::string OriginText(const QuoteOrigin& origin, std::int64_t now) {
    std::string text = PrintableText(origin.source);
    if (origin.askedAt) {
        if (!text.empty()) text += ", ";
        text += AgeText(now - *origin.askedAt);
    }
    return text;
}

// The second line of a tip that names no price: which share it is about ("LARK: ...").
std::string Naming(std::string_view code, std::string_view tip) {
    return code.empty() ? std::string() : std::string(code) + ": " + std::string(tip);
}

}  // namespace

// Divisions round down, so 3599 seconds give "59 min ago" and 7199 give "1 h ago". A negative age
// falls under the first test.
std::string AgeText(std::int64_t seconds) {
    constexpr std::int64_t kMinute = 60;
    constexpr std::int64_t kHour = 60 * kMinute;
    constexpr std::int64_t kDay = 24 * kHour;
    if (seconds < kMinute) return "just now";
    if (seconds < kHour) return std::to_string(seconds / kMinute) + " min ago";
    if (seconds < kDay) return std::to_string(seconds / kHour) + " h ago";
    return std::to_string(seconds / kDay) + " d ago";
}

TrayTexts ShownTexts(const ShareStatus& status, std::string_view listedCode, std::int64_t now) {
    TrayTexts texts;
    texts.tip = StatusTip(status);
    // label and subtitle are still unset here, which SetTrayStatus takes as leaving the host's
    // texts alone. An empty string, as set further down, clears the label instead.
    if (IsProgress(status.kind)) return texts;

    std::string label;
    if (status.kind == StatusKind::Price) {
        const std::string code = PrintableText(status.shareCode);
        const std::string price = PrintableText(status.price);
        if (!code.empty() && !price.empty()) label = code + " " + price;
    }
    if (label.empty()) {
        texts.label = std::string();
        texts.subtitle = Naming(listedCode, texts.tip);
        return texts;
    }
    std::string subtitle;
    // The move is added only after the empty-label return, so a percentage never shows without its
    // price.
    if (status.dayMove) {
        label += " " + status.dayMove->percent;
        subtitle = "Today: " + status.dayMove->change + " (" + status.dayMove->percent + ")";
    }
    const std::string origin = OriginText(status.origin, now);
    if (!origin.empty()) subtitle += (subtitle.empty() ? "" : " \xC2\xB7 ") + origin;
    // Only the label is cut to the tip's length; the subtitle goes out whole.
    texts.label = CutTip(label);
    texts.subtitle = subtitle;
    return texts;
}

TrayIcons::TrayIcons(TrayHost& host, std::string programFolder, Clock& clock)
    : host_(host), programFolder_(std::move(programFolder)), clock_(clock) {}

void TrayIcons::NewTable(int count) {
    // A negative count gives an empty table, where the bare cast would ask for a huge one. Old
    // codes go with the old records and must be set again.
    iconTable_.assign(static_cast<std::size_t>(std::max(count, 0)), {});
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
    // The tip is read back from the record, so the host gets the cut text.
    host_.AddIcon(index, record.hIcon, record.Tip());
    host_.SetLabel(index, "");
    host_.SetSubtitle(index, Naming(codes_[static_cast<std::size_t>(index)], kWaitingTip));
}

void TrayIcons::SetShareCode(int index, std::string code) {
    if (InTable(index)) codes_[static_cast<std::size_t>(index)] = std::move(code);
}

void TrayIcons::SetTrayStatus(int index, const ShareStatus& status) {
    // Pictures load before the index is checked because Image1 serves all shares: a status for an
    // index outside the table still changes it. The last picture that loads wins.
    for (const std::string& picture : status.pictures) LoadStatusIcon(picture);
    if (!InTable(index)) return;
    const TrayTexts texts =
        ShownTexts(status, codes_[static_cast<std::size_t>(index)], clock_.UnixSeconds());
    TrayIconRecord& record = iconTable_[static_cast<std::size_t>(index)];
    record.SetTip(texts.tip);
    record.hIcon = image1_;
    host_.ModifyIcon(index, record.hIcon, record.Tip());
    if (texts.label) host_.SetLabel(index, *texts.label);
    if (texts.subtitle) host_.SetSubtitle(index, *texts.subtitle);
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
