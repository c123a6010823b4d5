// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLocale>
#include <string>

#include "platform/Locale.h"

namespace quotelark {

// The user's number and time conventions; the system's locale unless another is given.
class QtLocale : public Locale {
  public:
    explicit QtLocale(QLocale locale = QLocale::system());
    bool ParseNumber(const std::string& text, double& value) override;
    std::string TimeSeparator() override;

  private:
    QLocale locale_;
};

// What stands between the hour and the minute field of a time format ("HH:mm" gives ":");
// ":" when the format shows no such field.
std::string TimeSeparatorOf(const QString& timeFormat);

}  // namespace quotelark
