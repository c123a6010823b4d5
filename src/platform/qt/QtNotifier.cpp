// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtNotifier.h"

namespace quotelark {

// Passes each notification to the tray host's back-end, with its UTF-8 texts as Qt strings; the
// host must outlive this object.
QtNotifier::QtNotifier(QtTrayHost& trayHost) : trayHost_(trayHost) {}

void QtNotifier::Notify(int index, const std::string& title, const std::string& text) {
    trayHost_.Backend().Notify(index, QString::fromStdString(title), QString::fromStdString(text));
}

}  // namespace quotelark
