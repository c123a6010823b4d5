#include "quotes/ShareStatus.h"

#include <charconv>
#include <utility>

#include "quotes/PriceRules.h"

namespace quotelark {

bool IsProgress(StatusKind kind) {
    return kind == StatusKind::Downloading || kind == StatusKind::GettingChart;
}

std::string StatusTip(const ShareStatus& status) {
    // The steps' own tips: only a price's says more.
    static constexpr std::pair<StatusKind, std::string_view> kStepTips[] = {
        {StatusKind::Offline, "Waiting for Connection!"},
        {StatusKind::Downloading, "Downloading Share Data"},
        {StatusKind::GettingChart, "Getting Share Price Graph"},
        {StatusKind::NotFound, "Last Update:  Error ... Not Found"},
        {StatusKind::NoPrice, "Last Update:  Cannot find share value"},
    };
    for (const auto& [kind, tip] : kStepTips)
        if (kind == status.kind) return std::string(tip);
    return UpdatedTip(status.price, status.shareCode, status.updatedAt, status.timeSeparator);
}

namespace {

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

QuoteOrigin OriginOf(std::string_view sourceField, std::string_view askedField) {
    QuoteOrigin origin;
    std::string printable;
    for (char c : sourceField) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) printable.push_back(c);
    }
    origin.source = std::string(TrimBlanks(printable));

    const std::string_view asked = TrimBlanks(askedField);
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(asked.data(), asked.data() + asked.size(), seconds);
    if (!asked.empty() && asked.front() != '-' && error == std::errc() &&
        end == asked.data() + asked.size())
        origin.askedAt = seconds;
    return origin;
}

}  // namespace quotelark
