// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPointer>

#include "charts/frmChart.h"
#include "platform/WindowInterfaces.h"

namespace quotelark {

// The Graph command's window: made and slid in when it is not open, brought forward when it is.
class ChartWindowQt : public ChartWindow {
  public:
    explicit ChartWindowQt(ChartWindowServices services);
    ~ChartWindowQt() override;

    void Show() override;

    // The open chart window, or null.
    frmChart* Current() const;

  private:
    ChartWindowServices services_;
    QPointer<frmChart> chart_;
};

}  // namespace quotelark
