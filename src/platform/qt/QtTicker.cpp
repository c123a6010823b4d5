// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtTicker.h"

namespace quotelark {

QtTicker::QtTicker(int intervalMs) : intervalMs_(intervalMs) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // A copy: the handler may start the ticker anew with another handler.
        const auto onTick = onTick_;
        if (onTick) onTick();
    });
}

void QtTicker::Start(int intervalMs, std::function<void()> onTick) {
    onTick_ = std::move(onTick);
    timer_.start(intervalMs_ > 0 ? intervalMs_ : intervalMs);
}

void QtTicker::Stop() { timer_.stop(); }

bool QtTicker::Running() const { return timer_.isActive(); }

}  // namespace quotelark
