// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/ChartWindowQt.h"

#include "widgets/Transience.h"

namespace quotelark {

// Keeps one open chart window at a time: Show brings it forward, or builds one from the stored
// services.
ChartWindowQt::ChartWindowQt(ChartWindowServices services) : services_(std::move(services)) {}

ChartWindowQt::~ChartWindowQt() { delete chart_.data(); }

frmChart* ChartWindowQt::Current() const {
    // CloseChart defers deletion, so a closed chart can still be non-null here.
    return chart_ && !chart_->Unloaded() ? chart_.data() : nullptr;
}

void ChartWindowQt::Show() {
    frmChart* chart = Current();
    if (!chart) {
        chart_ = new frmChart(services_);
        chart = chart_.data();
    }
    ShowOnItsOwn(chart);
    chart->raise();
    chart->activateWindow();
    chart->Activate();
}

}  // namespace quotelark
