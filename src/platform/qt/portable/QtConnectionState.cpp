// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtConnectionState.h"

#include <QNetworkInformation>

namespace quotelark {

QtConnectionState::QtConnectionState(std::string interfaceFolder)
    : interfaceFolder_(std::move(interfaceFolder)) {}

// Qt's network information, where the system has a back-end for it: online over a cellular
// network counts as a modem connection, online over anything else as a LAN connection.
std::uint32_t QtConnectionState::QueryFlags() {
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return 0;
    }
    auto* information = QNetworkInformation::instance();
    if (information->reachability() != QNetworkInformation::Reachability::Online) return 0;
    return information->transportMedium() == QNetworkInformation::TransportMedium::Cellular
               ? kConnectionModem
               : kConnectionLan;
}

}  // namespace quotelark
