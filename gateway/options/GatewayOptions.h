// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gateway's command line: its options, read from the arguments and, in live mode, the
// environment; the usage text.
#include <functional>
#include <string>
#include <vector>

namespace quotelark::quoteserver {

struct GatewayOptions {
    int port;  // 0 picks a free port
    bool frozen = false;
    bool stepGiven = false;
    double stepSeconds = 30;
    bool live = false;
    bool endWithStdin = false;
    std::string yahooBase;
    std::string cookieBase;
    std::string nasdaqBase;
    std::string finnhubBase;
    std::string twelveDataBase;
    std::string alphaVantageBase;
    bool baseGiven = false;
    // The file of the user's keys and order of sources (--sources FILE); "" for the usual one.
    std::string sourcesFile;
    bool help = false;  // --help or -h: print the usage and end

    GatewayOptions();
};

// The options, or the text of what is wrong with the arguments (without the program's name).
struct ParsedOptions {
    bool ok = false;
    GatewayOptions options;
    std::string error;
};

// The value of an environment variable; nullptr when it is not set.
using Environment = std::function<const char*(const char* name)>;

// Reads the arguments after the program's name. Only live mode reads the environment, for the
// source addresses whose flags are not given.
ParsedOptions ParseGatewayOptions(const std::vector<std::string>& arguments,
                                  const Environment& environment);

// The usage text, with its last line end.
std::string GatewayUsage();

}  // namespace quotelark::quoteserver
