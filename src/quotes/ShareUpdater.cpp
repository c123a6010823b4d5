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

void ShareUpdater::UpdateShare(std::int16_t index, std::vector<ShareEntry>& lstshares,
                               std::string& priceBox) {
    // Both are always asked.
    Flag lan = ViaLAN(connection_);
    Flag modem = ViaModem(connection_);
    if (!IsTrue(lan) && !IsTrue(modem)) {
        display_.SetTrayStatus(index, "Waiting for Connection!");
        const bool listed = index >= 0 && static_cast<std::size_t>(index) < lstshares.size();
        Report(index, listed ? lstshares[index] : ShareEntry(), "not updated: no connection");
        return;
    }
    display_.LoadStatusIcon(kIconLoading);
    display_.SetTrayStatus(index, std::string(kDownloadingTip));
    const unsigned listGeneration = alertNotices_ ? alertNotices_->Generation() : 0;

    // The entry is copied: while this update waits for a transfer another one may run, or the
    // list may be loaded anew. ShareFields shows the entry split, as far as the update has come.
    const bool known = index >= 0 && static_cast<std::size_t>(index) < lstshares.size();
    const ShareEntry share = known ? lstshares[index] : ShareEntry();
    state_.ShareFields = share.Fields();

    std::string page;
    std::string url = QuoteUrl(quoteServerAddress_, share);
    if (!url.empty()) page = transfer_.FetchText(url).body;

    std::string price;
    switch (CutPrice(page, price)) {
        case PriceCut::PageMarkerMissing:
            display_.LoadStatusIcon(kIconError);
            display_.SetTrayStatus(index, "Last Update:  Error ... Not Found");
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
            display_.LoadStatusIcon(kIconError);
            display_.SetTrayStatus(index, "Last Update:  Cannot find share value");
            Report(index, share, "failed: no price on the quote page from " + url);
            return;
        case PriceCut::Found:
            break;
    }
    priceBox = price;
    // Read beside the price, never instead of it: a page without it is shown as before.
    const std::optional<DayMove> move = CutDayMove(page, price);
    display_.SetTrayStatus(index, std::string(kChartTip));
    charts_.DownloadChart(state_.ChartPeriod, index, share);

    // The price as cut is what the tip shows and the alerts read; the entry keeps its stored
    // form, and the movement test compares like with like.
    const std::string stored = StoredPriceForm(price);
    const std::string baseline =
        NeedsFirstPrice(share.LastPrice(), locale_) ? stored : share.LastPrice();
    const std::string movement = MovementIcon(baseline, stored);
    display_.LoadStatusIcon(movement);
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
        display_.LoadStatusIcon(icon);
        outcome += ", " + PictureWord(icon);
    }
    Report(index, share, outcome);

    const TimeOfDay now = clock_.Now();
    const std::string separator = locale_.TimeSeparator();
    display_.SetDayMove(index, move);
    display_.SetTrayStatus(index, UpdatedTip(price, updated.Code(), now, separator));

    // An alert is told about only while the list it was found in is still the one loaded.
    if (alertNotices_ && stillListed && alertNotices_->Generation() == listGeneration) {
        const Alert alert = ShownAlert(alertIcons);
        alertNotices_->UpdateEnded(
            index, alert, updated.Code(), price,
            alert == Alert::Sell ? updated.SellTrigger() : updated.BuyTrigger(),
            HoursMinutes(now, separator));
    }
}

}  // namespace quotelark
