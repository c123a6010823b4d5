// SPDX-License-Identifier: GPL-3.0-or-later
// A quote page from the server, and the share entry it updates. The input is the entry (up to
// the first backslash that does not double another one, "\\" standing for one), then the page.
// The update runs as the program runs it; the price rules are checked on what it read.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FakeDiagnostics.h"
#include "FakeStatusDisplay.h"
#include "Fakes.h"
#include "FuzzExpect.h"
#include "NumberCheck.h"
#include "quotes/PriceRules.h"
#include "quotes/QuotePage.h"
#include "quotes/ShareUpdater.h"
#include "sharelist/ShareList.h"

using namespace quotelark;
using fuzz::Expect;

namespace {

const std::string kServer = "http://127.0.0.1:8642";

// Checks a cut only when it was found; any other outcome returns at once. The price must start
// kPriceOffset characters after the start of the first price marker, and the end marker must
// follow it directly.
void CheckCut(std::string_view page, PriceCut cut, const std::string& price) {
    if (cut != PriceCut::Found) return;
    Expect(page.find(kPageMarker) != std::string_view::npos, "a cut page is a quote page");
    const std::size_t start = page.find(kPriceMarker) + kPriceOffset;
    Expect(page.substr(start, price.size()) == price, "the price stands at its offset");
    Expect(page.substr(start + price.size(), kPriceEnd.size()) == kPriceEnd, "and ends at </B>");
    Expect(price.find(kPriceEnd) == std::string::npos, "at the first </B>");
}

// Asks for the icon in both directions, so a rise from a to b has to show as a fall from b to a.
// Sameness is judged on the text: "1.5" and "1.50" must not give the unchanged icon.
void CheckMovement(const std::string& a, const std::string& b) {
    const std::string up = MovementIcon(a, b);
    const std::string down = MovementIcon(b, a);
    Expect((up == kIconUp) == (down == kIconDown), "up one way is down the other");
    Expect((up == kIconUnchanged) == (a == b), "unchanged only for the same text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string entry = input.ConsumeRandomLengthString();
    const std::string page = input.ConsumeRemainingBytesAsString();

    std::string price;
    // Cut here apart from the updater, so that its outcome and price can serve as the expected
    // result further down.
    const PriceCut cut = CutPrice(page, price);
    CheckCut(page, cut, price);

    SharedState state;
    state.ChartPeriod = 3;
    fakes::FakeConnection connection;
    fakes::FakeTransfer transfer;
    fakes::FakeStatusDisplay display;
    fakes::FakeFileSystem files;
    fakes::FakeClock clock;
    fakes::FakeLocale locale;
    ChartDownloader charts(state, transfer, files, kServer);
    fakes::FakeDiagnostics diagnostics;
    ShareUpdater updater(state, connection, transfer, display, charts, clock, locale, kServer,
                         diagnostics);

    const std::vector<std::string> before = SplitFields(entry);
    const std::string url = QuoteUrl(kServer, ShareEntry(entry));
    // The country is field 4, so an entry needs five fields: "AAPL,1,2,30" has four and must give
    // an empty address.
    Expect(url.empty() == (before.size() < 5), "a quote address for every entry with a country");
    if (!url.empty()) transfer.responses[url] = page;

    std::vector<ShareEntry> lstshares{ShareEntry(entry)};
    std::string priceBox;
    updater.UpdateShare(0, lstshares, priceBox);

    // Worked out from the address and the cut alone, not from anything the updater reports.
    const bool updated = !url.empty() && cut == PriceCut::Found;
    if (!updated) {
        Expect(lstshares[0].Text() == entry, "a failed update leaves the entry alone");
        return 0;
    }
    Expect(priceBox == price, "the price box shows the price as cut");
    const std::vector<std::string> after = SplitFields(lstshares[0].Text());
    Expect(lstshares[0].Fields() == after, "the updated entry's fields are those of its text");
    // Five fields gain a price, and seven are cut back to six.
    Expect(after.size() == 6, "an updated entry has six fields");
    // An update implies at least five fields before it, so each of these has an old value to
    // compare with.
    for (std::size_t i = 0; i < 5; ++i) {
        Expect(after[i] == (i < before.size() ? before[i] : ""), "the update keeps fields 0 to 4");
    }
    Expect(after[5] == StoredPriceForm(price), "field 5 holds the stored form of the price");
    Expect(!fuzz::HoldsLineEnd(after[5]), "the stored price holds no line end");
    // Fields 0 to 4 are kept as they came, so an entry that already held a line end would split
    // into several lines; the round trip is checked only without one.
    if (!fuzz::HoldsLineEnd(entry)) {
        const std::vector<std::string> lines = EntryTexts(lstshares);
        Expect(SplitLines(JoinLines(lines)) == lines, "the entry keeps its line in the file");
    }
    Expect(
        !display.shown.empty() && display.shown.back().tip.find(" - Updated ") != std::string::npos,
        "the tip tells of the update");

    // Fields 1 and 2 come straight from the input, so the number reader gets arbitrary text here
    // as well as prices.
    fuzz::CheckLeadingNumber(price);
    fuzz::CheckLeadingNumber(after[1]);
    fuzz::CheckLeadingNumber(after[2]);
    // An entry of five fields has no old price, so the empty text stands in for it.
    CheckMovement(before.size() > 5 ? before[5] : "", after[5]);
    return 0;
}
