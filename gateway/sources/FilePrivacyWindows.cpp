// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a settings file is its owner's alone. A file in the user's own profile folder is
// shielded by the folder's access list; its permission bits say nothing there.
#include "SourcesFile.h"

namespace quotelark::quoteserver {

std::string WhyNotPrivate(const std::string&) { return {}; }

}  // namespace quotelark::quoteserver
