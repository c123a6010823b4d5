// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QUrl>

namespace quotelark {

// Whether an address is one the program opens or fetches: a valid http or https address with
// a host. Every other scheme (file, ftp, javascript, ...) and every address without a host is
// refused.
bool IsWebAddress(const QUrl& url);

}  // namespace quotelark
