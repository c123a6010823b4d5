// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/WebAddress.h"

namespace quotelark {

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

}  // namespace quotelark
