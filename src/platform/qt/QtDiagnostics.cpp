// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtDiagnostics.h"

#include <QString>

// Turns each report into one line of Qt's log: the subsystem picks the category, the severity
// picks warning or debug output, and the category's level decides whether the line appears.
Q_LOGGING_CATEGORY(lcTransfer, "quotelark.transfer", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUpdate, "quotelark.update", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFiles, "quotelark.files", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTray, "quotelark.tray", QtWarningMsg)

namespace quotelark {

const QLoggingCategory& LoggingCategory(Subsystem subsystem) {
    switch (subsystem) {
        case Subsystem::Transfer:
            return lcTransfer();
        case Subsystem::Update:
            return lcUpdate();
        case Subsystem::Files:
            return lcFiles();
        case Subsystem::Tray:
            // Tray shares the return below with values outside the enumeration, so there is a
            // category for every input.
            break;
    }
    return lcTray();
}

void QtDiagnostics::Report(Subsystem subsystem, Severity severity, std::string_view text) {
    const QLoggingCategory& category = LoggingCategory(subsystem);
    // A string view need not end in a zero byte, so its length goes along.
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (severity == Severity::Warning) {
        qCWarning(category).noquote() << line;
    } else {
        qCDebug(category).noquote() << line;
    }
}

}  // namespace quotelark
