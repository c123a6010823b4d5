// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourcesSettings.h"

#include <algorithm>
#include <cctype>

#include "Text.h"

namespace quotelark::quoteserver {

namespace {

// Reads the text of the settings file into keys by source and source orders by country, and
// answers lookups on the result. The parser goes through the lines once, carrying the current
// section along; a bad entry adds a problem and leaves the stored settings as they were. This
// table ties each id to its file name and its shown name, and the parser reaches it through
// SourceOfName. KeyOf and OrderFor later read what the parser stored, OrderFor with built-in
// orders to fall back on.
constexpr struct {
    SourceId id;
    const char* name;
    const char* shown;
} kNames[] = {{SourceId::Yahoo, "yahoo", "Yahoo Finance"},
              {SourceId::Nasdaq, "nasdaq", "Nasdaq"},
              {SourceId::Finnhub, "finnhub", "Finnhub"},
              {SourceId::TwelveData, "twelvedata", "Twelve Data"},
              {SourceId::AlphaVantage, "alphavantage", "Alpha Vantage"}};

// Takes '\r' for space too, so a file with CRLF line ends reads the same as one with LF. The
// result is a view into the caller's text and lives no longer than that.
std::string_view Trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// Checks the form only: "ZZ" passes as "GB" does. The casts are needed because isalpha is
// undefined for negative char values.
bool IsCountry(std::string_view text) {
    return text == "*" || (text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
                           std::isalpha(static_cast<unsigned char>(text[1])));
}

}  // namespace

const char* NameOf(SourceId source) {
    for (const auto& entry : kNames) {
        if (entry.id == source) return entry.name;
    }
    return "";
}

const char* DisplayNameOf(SourceId source) {
    for (const auto& entry : kNames) {
        if (entry.id == source) return entry.shown;
    }
    return "";
}

std::optional<SourceId> SourceOfName(std::string_view name) {
    for (const auto& entry : kNames) {
        if (SameButCase(name, entry.name)) return entry.id;
    }
    return std::nullopt;
}

std::string SourcesSettings::KeyOf(SourceId source) const {
    const auto found = keys.find(source);
    return found == keys.end() ? std::string() : found->second;
}

// The first list found is the whole answer; lists are not merged. With "GB=yahoo" and
// "*=finnhub,yahoo", GB asks yahoo alone and FR asks finnhub, then yahoo.
std::vector<SourceId> SourcesSettings::OrderFor(const std::string& country) const {
    const std::string upper = UpperCase(country);
    if (auto own = order.find(upper); own != order.end()) return own->second;
    if (auto every = order.find("*"); every != order.end()) return every->second;
    if (upper == "US") {
        return {SourceId::Yahoo, SourceId::Nasdaq, SourceId::Finnhub, SourceId::TwelveData,
                SourceId::AlphaVantage};
    }
    return {SourceId::Yahoo, SourceId::TwelveData, SourceId::Finnhub, SourceId::AlphaVantage};
}

SourcesSettings ParseSourcesSettings(std::string_view text) {
    SourcesSettings settings;
    enum class Section { None, Keys, Order, Other } section = Section::None;
    int number = 0;
    while (!text.empty()) {
        // Without a further newline find gives npos, which min turns into the rest's length. For
        // "a\nb" the first round removes 2 characters and leaves "b"; the second has end 1 and
        // removes min(2, 1) = 1, so the loop ends.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        // Counted before blank lines and comments are skipped, so the reported number is the
        // line's place in the file.
        ++number;
        auto problem = [&](const std::string& what) {
            settings.problems.push_back("line " + std::to_string(number) + ": " + what);
        };
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            // A heading without its ']' gets an empty name and so counts as unknown. A lone "["
            // goes that way as well, before size() - 2 could wrap round.
            const std::string_view name =
                line.back() == ']' ? Trimmed(line.substr(1, line.size() - 2)) : std::string_view();
            if (SameButCase(name, "Keys")) {
                section = Section::Keys;
            } else if (SameButCase(name, "Order")) {
                section = Section::Order;
            } else {
                section = Section::Other;
                problem("unknown section '" + std::string(line) + "'; its lines are skipped");
            }
            continue;
        }
        if (section == Section::Other) continue;  // reported once, at its heading
        // Only the first '=' divides the line, so a key may contain more of them: "finnhub=ab="
        // stores "ab=".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            problem("not a 'name=value' line");
            continue;
        }
        const std::string_view name = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        if (section == Section::None) {
            problem("'" + std::string(name) + "' is in no section ([Keys] or [Order])");
        } else if (section == Section::Keys) {
            const std::optional<SourceId> source = SourceOfName(name);
            if (!source || *source == SourceId::Yahoo || *source == SourceId::Nasdaq) {
                // The line may hold a key: it is not repeated.
                problem("'" + std::string(name) +
                        "' is no source that takes a key (finnhub, twelvedata, alphavantage)");
            } else if (value.empty()) {
                // An empty value takes back a key given on an earlier line, which keeps the map
                // free of empty keys. Among several lines for one source the last decides.
                settings.keys.erase(*source);
            } else {
                settings.keys[*source] = std::string(value);
            }
        } else {
            if (!IsCountry(name)) {
                problem("'" + std::string(name) + "' is no country code (two letters, or *)");
                continue;
            }
            std::vector<SourceId> sources;
            std::optional<std::string> unknown;
            // Stops at the first unknown name. A comma at the end adds no item: after "yahoo," the
            // rest is empty and the line is good.
            for (std::string_view rest = value; !rest.empty() && !unknown;) {
                const std::size_t comma = std::min(rest.find(','), rest.size());
                const std::string_view item = Trimmed(rest.substr(0, comma));
                rest.remove_prefix(std::min(comma + 1, rest.size()));
                const std::optional<SourceId> source = SourceOfName(item);
                if (!source) {
                    unknown = std::string(item);
                } else if (std::find(sources.begin(), sources.end(), *source) == sources.end()) {
                    // A repeated source keeps its first place: "yahoo,finnhub,yahoo" becomes
                    // yahoo, finnhub.
                    sources.push_back(*source);
                }
            }
            // One unknown name rejects the whole line, not just that item, and an order stored
            // earlier for the country stays in force.
            if (unknown || sources.empty()) {
                problem(!unknown ? std::string("no sources named")
                                 : "'" + *unknown + "' is no source");
                continue;
            }
            // Stored in capitals because OrderFor looks up in capitals; "gb" and "GB" are one
            // entry, and the later good line replaces the earlier.
            settings.order[UpperCase(std::string(name))] = std::move(sources);
        }
    }
    return settings;
}

}  // namespace quotelark::quoteserver
