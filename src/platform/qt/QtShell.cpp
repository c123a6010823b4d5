// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtShell.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include "platform/qt/WebAddress.h"

namespace quotelark {

QUrl BrowserAddress(const std::string& address) {
    QString text = QString::fromLocal8Bit(address).trimmed();
    if (text.isEmpty()) return {};
    // "name:" followed by anything but a port number names a scheme ("mailto:", "file:");
    // everything else is a host, perhaps with port and path, and goes to http.
    static const QRegularExpression kSchemePrefix("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d+(/|$))");
    if (!kSchemePrefix.match(text).hasMatch()) text = "http://" + text;
    const QUrl url(text, QUrl::TolerantMode);
    return IsWebAddress(url) ? url : QUrl();
}

QtShell::QtShell() : QtShell(&QDesktopServices::openUrl) {}

QtShell::QtShell(Opener opener) : opener_(std::move(opener)) {}

void QtShell::OpenAddress(const std::string& address) {
    const QUrl url = BrowserAddress(address);
    if (url.isValid()) opener_(url);
}

}  // namespace quotelark
