// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLoggingCategory>

#include "platform/Diagnostics.h"

// One logging category per subsystem: warnings are shown by default, debug lines when asked
// for, e.g. QT_LOGGING_RULES="quotelark.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcTransfer)
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcTray)

namespace quotelark {

const QLoggingCategory& LoggingCategory(Subsystem subsystem);

// The core's diagnostic lines written to Qt's log, each in its subsystem's category.
class QtDiagnostics : public Diagnostics {
  public:
    void Report(Subsystem subsystem, Severity severity, std::string_view text) override;
};

}  // namespace quotelark
