// SPDX-License-Identifier: GPL-3.0-or-later
#include "quotes/ShareUpdater.h"

#include <utility>

#include "quotes/Connection.h"
#include "quotes/PriceRules.h"
#include "quotes/QuotePage.h"
#include "sharelist/ShareList.h"

namespace quotelark {

namespace {

// The words for a status picture in the log.
std::string PictureWord(const std::string& icon) {
    if (icon == kIconUp) return "up";
    if (icon == kIconDown) return "down";
    if (icon == kIconUnchanged) return "unchanged";
    if (icon == kIconBuy) return "buy alert";
    if (icon == kIconSell) return "sell alert";
    return icon;
}

ShareStatus Step(StatusKind kind, std::vector<std::string> pictures = {}) {
    ShareStatus status;
    status.kind = kind;
    status.pictures = std::move(pictures);
    return status;
}

}  // namespace

ShareUpdater::ShareUpdater(SharedState& state, ConnectionState& connection, Transfer& transfer,
                           StatusDisplay& display, ChartDownloader& charts, Clock& clock,
                           Locale& locale, std::string quoteServerAddress, Diagnostics& diagnostics,
                           AlertNotices* alertNotices)
    : state_(state),
      connection_(connection),
      transfer_(transfer),
      display_(display),
      charts_(charts),
      clock_(clock),
      locale_(locale),
      quoteServerAddress_(std::move(quoteServerAddress)),
      diagnostics_(diagnostics),
      alertNotices_(alertNotices) {}

void ShareUpdater::ListReloaded() {
    if (alertNotices_) alertNotices_->Forget();
}

void ShareUpdater::Report(std::int16_t index, const ShareEntry& share, const std::string& outcome) {
    diagnostics_.Report(Subsystem::Update, Severity::Debug,
                        "share " + std::to_string(index) + " (" + share.Code() + "): " + outcome);
}

// The gateway names the source that answered for the page, and when it was asked, in the answer's
// header fields.
std::string ShareUpdater::FetchQuotePage(const std::string& url, QuoteOrigin& origin) {
    TextAnswer answer = transfer_.FetchText(url);
    origin = OriginOf(answer.headers.Find(kSourceField).value_or(std::string()),
                      answer.headers.Find(kAskedField).value_or(std::string()));
    return std::move(answer.body);
}

void ShareUpdater::UpdateShare(std::int16_t index, std::vector<ShareEntry>& lstshares,
                               std::string& priceBox) {
    // Both are always asked.
    Flag lan = ViaLAN(connection_);
    Flag modem = ViaModem(connection_);
    if (!IsTrue(lan) && !IsTrue(modem)) {
        display_.SetTrayStatus(index, Step(StatusKind::Offline));
        const bool listed = index >= 0 && static_cast<std::size_t>(index) < lstshares.size();
        Report(index, listed ? lstshares[index] : ShareEntry(), "not updated: no connection");
        return;
    }
    display_.SetTrayStatus(index, Step(StatusKind::Downloading, {kIconLoading}));
    const unsigned listGeneration = alertNotices_ ? alertNotices_->Generation() : 0;

    // The entry is copied: while this update waits for a transfer another one may run, or the
    // list may be loaded anew. ShareFields shows the entry split, as far as the update has come.
    const bool known = index >= 0 && static_cast<std::size_t>(index) < lstshares.size();
    const ShareEntry share = known ? lstshares[index] : ShareEntry();
    state_.ShareFields = share.Fields();

    std::string page;
    QuoteOrigin origin;
    std::string url = QuoteUrl(quoteServerAddress_, share);
    if (!url.empty()) page = FetchQuotePage(url, origin);

    std::string price;
    switch (CutPrice(page, price)) {
        case PriceCut::PageMarkerMissing:
            display_.SetTrayStatus(index, Step(StatusKind::NotFound, {kIconError}));
            if (url.empty()) {
                Report(index, share, "failed: the entry gives no quote address");
            } else if (page.empty()) {
                Report(index, share, "failed: nothing came back from " + url);
            } else {
                Report(index, share, "failed: the answer from " + url + " is not a quote page");
            }
            return;
        case PriceCut::PriceMarkerMissing:
        case PriceCut::PriceEndMissing:
            display_.SetTrayStatus(index, Step(StatusKind::NoPrice, {kIconError}));
            Report(index, share, "failed: no price on the quote page from " + url);
            return;
        case PriceCut::Found:
            break;
    }
    priceBox = price;
    // Read beside the price, never instead of it: a page without it is shown as before.
    const std::optional<DayMove> move = CutDayMove(page, price);
    display_.SetTrayStatus(index, Step(StatusKind::GettingChart));
    charts_.DownloadChart(state_.ChartPeriod, index, share);

    // The price as cut is what the tip shows and the alerts read; the entry keeps its stored
    // form, and the movement test compares like with like.
    const std::string stored = StoredPriceForm(price);
    const std::string baseline =
        NeedsFirstPrice(share.LastPrice(), locale_) ? stored : share.LastPrice();
    const std::string movement = MovementIcon(baseline, stored);
    ShareStatus status = Step(StatusKind::Price, {movement});
    std::string outcome =
        "updated: price " + price + ", " + PictureWord(movement) + " from " + baseline;
    const ShareEntry updated = share.WithLastPrice(stored);
    // A reload during the waits may have replaced the list: only an entry still there is
    // rewritten.
    const bool stillListed = index >= 0 && static_cast<std::size_t>(index) < lstshares.size();
    if (stillListed) lstshares[index] = updated;
    state_.ShareFields = updated.Fields();

    const std::vector<const char*> alertIcons =
        AlertIcons(updated.BuyTrigger(), updated.SellTrigger(), price);
    for (const char* icon : alertIcons) {
        status.pictures.emplace_back(icon);
        outcome += ", " + PictureWord(icon);
    }
    Report(index, share, outcome);

    const TimeOfDay now = clock_.Now();
    const std::string separator = locale_.TimeSeparator();
    const Alert alert = ShownAlert(alertIcons);
    status.price = price;
    status.shareCode = updated.Code();
    status.updatedAt = now;
    status.timeSeparator = separator;
    status.alert = alert;
    status.dayMove = move;
    status.origin = std::move(origin);
    display_.SetTrayStatus(index, status);

    // An alert is told about only while the list it was found in is still the one loaded.
    if (alertNotices_ && stillListed && alertNotices_->Generation() == listGeneration) {
        alertNotices_->UpdateEnded(
            index, alert, updated.Code(), price,
            alert == Alert::Sell ? updated.SellTrigger() : updated.BuyTrigger(),
            HoursMinutes(now, separator));
    }
}

}  // namespace quotelark
