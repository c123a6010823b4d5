// SPDX-License-Identifier: GPL-3.0-or-later
#include "GatewayOptions.h"

#include <charconv>

#include "KeyedSources.h"
#include "LiveSources.h"
#include "common/LocalGateway.h"

namespace quotelark::quoteserver {

namespace {

// Builds the gateway's settings in three layers: the constructor's defaults, then in live mode the
// environment, then the flags, each writing over the one before. Parsing ends at the first thing
// wrong, and its text goes back to the caller in ParsedOptions rather than as an exception. Flags
// that exclude each other are compared only after the last argument is read, so their order on the
// command line makes no difference. The usage text takes the default port and addresses from the
// same constants as the constructor.
bool IsWebAddress(const std::string& text) {
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

// The whole text must be the number: for "80x" from_chars reads 80 and stops at the x, so stop is
// not end and the text is refused. Leading spaces and a plus sign are refused too. On failure
// value may already be changed, as with 80 here, so callers drop it.
template <typename T>
bool ReadNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

// ok keeps its false and options its defaults, so nothing read before the error reaches the
// caller.
ParsedOptions Failure(std::string error) {
    ParsedOptions parsed;
    parsed.error = std::move(error);
    return parsed;
}

// The source addresses given by the environment; an error text when one is not a web address.
std::string ReadEnvironment(const Environment& environment, GatewayOptions& options) {
    const struct {
        const char* name;
        std::string GatewayOptions::*base;
    } variables[] = {{"QUOTELARK_YAHOO_BASE", &GatewayOptions::yahooBase},
                     {"QUOTELARK_COOKIE_BASE", &GatewayOptions::cookieBase},
                     {"QUOTELARK_NASDAQ_BASE", &GatewayOptions::nasdaqBase},
                     {"QUOTELARK_FINNHUB_BASE", &GatewayOptions::finnhubBase},
                     {"QUOTELARK_TWELVEDATA_BASE", &GatewayOptions::twelveDataBase},
                     {"QUOTELARK_ALPHAVANTAGE_BASE", &GatewayOptions::alphaVantageBase}};
    for (const auto& variable : variables) {
        // An empty function in environment counts as no variables set, since calling it would
        // throw.
        const char* value = environment ? environment(variable.name) : nullptr;
        // A variable set to nothing is taken as not set and leaves the default address in place.
        if (value == nullptr || *value == '\0') continue;
        if (!IsWebAddress(value)) {
            return std::string(variable.name) + " wants an http or https address, not '" + value +
                   "'";
        }
        // baseGiven is not touched here: it records the address flags of the command line alone.
        options.*variable.base = value;
    }
    return {};
}

}  // namespace

GatewayOptions::GatewayOptions()
    : port(kGatewayPort),
      yahooBase(kYahooDataBase),
      cookieBase(kYahooCookieBase),
      nasdaqBase(kNasdaqBase),
      finnhubBase(kFinnhubBase),
      twelveDataBase(kTwelveDataBase),
      alphaVantageBase(kAlphaVantageBase) {}

namespace {

// The flags of the source addresses and where each goes.
struct BaseFlag {
    const char* flag;
    std::string GatewayOptions::*base;
};
// The array lives as long as the program, so FindBaseFlag can hand out pointers into it.
constexpr BaseFlag kBaseFlags[] = {
    {"--yahoo-base", &GatewayOptions::yahooBase},
    {"--cookie-base", &GatewayOptions::cookieBase},
    {"--nasdaq-base", &GatewayOptions::nasdaqBase},
    {"--finnhub-base", &GatewayOptions::finnhubBase},
    {"--twelvedata-base", &GatewayOptions::twelveDataBase},
    {"--alphavantage-base", &GatewayOptions::alphaVantageBase},
};

// Only the exact flag matches: "--yahoo-base=URL" in one argument gives nullptr and ends as an
// unknown argument.
const BaseFlag* FindBaseFlag(const std::string& arg) {
    for (const BaseFlag& flag : kBaseFlags) {
        if (arg == flag.flag) return &flag;
    }
    return nullptr;
}

}  // namespace

ParsedOptions ParseGatewayOptions(const std::vector<std::string>& arguments,
                                  const Environment& environment) {
    GatewayOptions options;
    bool live = false;
    // --live may stand after the address flags, so it is looked for before the main loop. Were the
    // environment read on meeting it there, a variable would write over a flag already read.
    for (const std::string& arg : arguments) live = live || arg == "--live";
    // The flags, read below, win over the environment.
    if (live) {
        // A bad variable ends the parsing here, even when a later flag would have replaced its
        // address.
        if (std::string error = ReadEnvironment(environment, options); !error.empty()) {
            return Failure(error);
        }
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // False for the last argument. A flag that wants a value then matches none of its own
        // branches and falls through to the "wants a value" error. The next argument is taken as
        // the value whatever it looks like: "--port --live" gives "bad port '--live'".
        const bool hasValue = i + 1 < arguments.size();
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a wrong argument further on still gives an error
            // instead of the help.
            options.help = true;
        } else if (arg == "--freeze") {
            options.frozen = true;
        } else if (arg == "--port" && hasValue) {
            // Moving i past the value keeps the loop from reading it as a flag of its own.
            const std::string& value = arguments[++i];
            if (!ReadNumber(value, options.port) || options.port < 0 || options.port > 65535) {
                return Failure("bad port '" + value + "'");
            }
        } else if (arg == "--step-seconds" && hasValue) {
            // Recorded apart from the value, since a step of 30 given by the user looks the same
            // as the default.
            options.stepGiven = true;
            const std::string& value = arguments[++i];
            // Written as a negated >= so that "nan", which from_chars accepts, is refused: each
            // comparison with it is false. "inf" is caught by the upper bound.
            if (!ReadNumber(value, options.stepSeconds) || !(options.stepSeconds >= 0.001) ||
                options.stepSeconds > 1e9) {
                return Failure("bad step '" + value + "'");
            }
        } else if (arg == "--live") {
            options.live = true;
        } else if (arg == "--end-with-stdin") {
            options.endWithStdin = true;
        } else if (const BaseFlag* flag = FindBaseFlag(arg); flag != nullptr && hasValue) {
            std::string& base = options.*flag->base;
            base = arguments[++i];
            options.baseGiven = true;
            if (!IsWebAddress(base)) {
                return Failure(arg + " wants an http or https address, not '" + base + "'");
            }
        } else if (arg == "--sources" && hasValue) {
            options.sourcesFile = arguments[++i];
        } else if (arg == "--port" || arg == "--step-seconds" || arg == "--sources" ||
                   FindBaseFlag(arg) != nullptr) {
            return Failure(arg + " wants a value");
        } else {
            return Failure("unknown argument '" + arg + "'");
        }
    }
    // Checked after the loop, so "--freeze --live" and "--live --freeze" are both refused.
    if (options.live && (options.frozen || options.stepGiven)) {
        return Failure("--freeze and --step-seconds are for simulated prices, not with --live");
    }
    if (!options.live && options.baseGiven) {
        return Failure("source addresses are for --live only");
    }
    if (!options.live && !options.sourcesFile.empty()) {
        return Failure("--sources is for --live only");
    }
    ParsedOptions parsed;
    parsed.ok = true;
    parsed.options = std::move(options);
    return parsed;
}

// The leading std::string makes each + join text, as two literals cannot be added. The default
// step of 30 is written out by hand here and must be changed together with stepSeconds in
// GatewayOptions.
std::string GatewayUsage() {
    return std::string(
               "Usage: quotelark-quoteserver [--port N] [--freeze] [--step-seconds S]\n"
               "       quotelark-quoteserver --live [--port N] [--sources FILE] [--yahoo-base "
               "URL]\n"
               "                             [--cookie-base URL] [--nasdaq-base URL]\n"
               "                             [--finnhub-base URL] [--twelvedata-base URL]\n"
               "                             [--alphavantage-base URL]\n"
               "  (either form also takes --end-with-stdin)\n"
               "  --port N            listen on 127.0.0.1:N (default ") +
           std::to_string(kGatewayPort) +
           "; 0 picks a free port)\n"
           "  --freeze            prices stay where they are\n"
           "  --step-seconds S    seconds between price changes (default 30)\n"
           "  --live              real prices from public quote sources, not simulated ones\n"
           "  --yahoo-base URL    the primary source (default " +
           kYahooDataBase +
           ")\n"
           "  --cookie-base URL   its cookie address (default " +
           kYahooCookieBase +
           ")\n"
           "  --nasdaq-base URL   the fallback for US shares (default " +
           kNasdaqBase +
           ")\n"
           "  --finnhub-base URL, --twelvedata-base URL, --alphavantage-base URL\n"
           "                      the sources that want a key of your own (defaults\n"
           "                      " +
           kFinnhubBase + ", " + kTwelveDataBase + ",\n                      " + kAlphaVantageBase +
           ")\n"
           "  --sources FILE      your keys and order of sources (default\n"
           "                      $XDG_CONFIG_HOME/quotelark/sources.ini, or\n"
           "                      ~/.config/quotelark/sources.ini); readable by you alone\n"
           "  --end-with-stdin    end when standard input closes (the program that started it\n"
           "                      has ended)\n"
           "QUOTELARK_YAHOO_BASE, QUOTELARK_COOKIE_BASE, QUOTELARK_NASDAQ_BASE,\n"
           "QUOTELARK_FINNHUB_BASE, QUOTELARK_TWELVEDATA_BASE and QUOTELARK_ALPHAVANTAGE_BASE\n"
           "give the source addresses when their flags are not given.\n"
           "The port is printed on the first line of standard output.\n";
}

}  // namespace quotelark::quoteserver
