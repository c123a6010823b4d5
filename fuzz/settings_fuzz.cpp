// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file "quotelark.ini": the whole input. The program reads it with Qt; here a small
// reader of the same INI form (sections and keys matched without regard to case, the exact
// name first) hands its values to the core, which takes the three server addresses from it and
// makes the quote and chart requests with them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Fakes.h"
#include "FuzzExpect.h"
#include "WireCheck.h"
#include "charts/ChartDownload.h"
#include "common/Addresses.h"
#include "quotes/QuotePage.h"
#include "sharelist/ShareList.h"

using namespace quotelark;
using fuzz::Expect;

namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "[Section]" lines and "key=value" lines; the last value of a key counts.
class IniText : public SettingsSource {
  public:
    explicit IniText(const std::string& text) {
        std::string section;
        for (const std::string& line : SplitLines(text)) {
            const std::string trimmed = Trimmed(line);
            if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
                section = Trimmed(trimmed.substr(1, trimmed.size() - 2));
                continue;
            }
            const std::size_t equals = trimmed.find('=');
            if (equals == std::string::npos) continue;
            values_[{section, Trimmed(trimmed.substr(0, equals))}] =
                Trimmed(trimmed.substr(equals + 1));
        }
    }

    std::optional<std::string> Read(const std::string& section, const std::string& key) override {
        if (auto it = values_.find({section, key}); it != values_.end()) return it->second;
        for (const auto& [name, value] : values_) {
            if (Lower(name.first) == Lower(section) && Lower(name.second) == Lower(key))
                return value;
        }
        return std::nullopt;
    }

  private:
    std::map<std::pair<std::string, std::string>, std::string> values_;
};

void CheckAddress(const std::string& address, std::optional<std::string> given,
                  const char* fallback) {
    Expect(address == (given && !given->empty() ? *given : std::string(fallback)),
           "an address is the file's value, or the default for a missing or empty one");
}

// The request address is the server address followed by the request; on the wire the address
// keeps its escapes to itself.
void CheckRequest(const std::string& url, const std::string& address, std::string_view request) {
    Expect(url == address + std::string(request), "the request follows the server address");
    const std::string wire = fuzz::CheckedWireUrl(url);
    Expect(wire == WireUrl(address) + WireUrl(request), "the address keeps its escapes to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IniText ini(std::string(reinterpret_cast<const char*>(data), size));
    const Addresses addresses = LoadAddresses(ini);
    CheckAddress(addresses.QuoteServerAddress, ini.Read("Addresses", "QuoteServerAddress"),
                 Addresses::kDefaultServer);
    CheckAddress(addresses.ChartServerAddress, ini.Read("Addresses", "ChartServerAddress"),
                 Addresses::kDefaultServer);
    CheckAddress(addresses.UpdateSiteAddress, ini.Read("Addresses", "UpdateSiteAddress"),
                 Addresses::kDefaultUpdateSite);

    const ShareEntry share("ABC,300.00,,30,GB,0");
    CheckRequest(QuoteUrl(addresses.QuoteServerAddress, share), addresses.QuoteServerAddress,
                 "/investor/quotes/quotes.asp?Symbol=GB%3AABC");

    SharedState state;
    fakes::FakeTransfer transfer;
    fakes::FakeFileSystem files;
    ChartDownloader charts(state, transfer, files, addresses.ChartServerAddress);
    charts.DownloadChart(3, 0, share);
    Expect(transfer.requests.size() == 1, "one chart request");
    CheckRequest(transfer.requests[0], addresses.ChartServerAddress,
                 std::string("/scripts/chrtsrv.dll?Symbol=GB%3AABC") + ChartPeriodSuffix(3));
    return 0;
}
