// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a settings file is its owner's alone, by its permission bits.
#include <sys/stat.h>

#include <cstdio>

#include "SourcesFile.h"

namespace quotelark::quoteserver {

std::string WhyNotPrivate(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};  // the reading says what is wrong
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) == 0) return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return std::string("others can read or change it (permissions ") + mode + ")";
}

}  // namespace quotelark::quoteserver
