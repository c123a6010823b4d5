// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtLocale.h"

#include <cmath>

namespace quotelark {

QtLocale::QtLocale(QLocale locale) : locale_(std::move(locale)) {}

bool QtLocale::ParseNumber(const std::string& text, double& value) {
    // Blanks are any white space: tabs and line ends around a number cut from a page as well.
    const QString number = QString::fromLocal8Bit(text).trimmed();
    if (number.isEmpty()) return false;
    bool ok = false;
    const double parsed = locale_.toDouble(number, &ok);
    // "inf" and "nan" are words, not numbers a user writes.
    if (!ok || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

std::string QtLocale::TimeSeparator() {
    return TimeSeparatorOf(locale_.timeFormat(QLocale::ShortFormat));
}

std::string TimeSeparatorOf(const QString& format) {
    // A plain scan: a regular expression here would bring its engine in on every update.
    qsizetype hour = 0;
    while (hour < format.size() && format[hour] != 'h' && format[hour] != 'H') ++hour;
    if (hour == format.size()) return ":";
    auto after = hour;
    while (after < format.size() && (format[after] == 'h' || format[after] == 'H')) ++after;
    const auto minute = format.indexOf('m', after);
    if (minute < 0) return ":";
    QString separator = format.mid(after, minute - after);
    separator.remove('\'');
    return separator.isEmpty() ? ":" : separator.toStdString();
}

}  // namespace quotelark
