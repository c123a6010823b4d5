#include "platform/qt/QtShell.h"

#include <QDesktopServices>

namespace quotelark {

QUrl BrowserAddress(const std::string& address) {
    QString text = QString::fromLocal8Bit(address).trimmed();
    if (text.isEmpty()) return {};
    if (!text.contains("://")) text = "http://" + text;
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        return {};
    }
    return url;
}

QtShell::QtShell() : QtShell(&QDesktopServices::openUrl) {}

QtShell::QtShell(Opener opener) : opener_(std::move(opener)) {}

void QtShell::OpenAddress(const std::string& address) {
    const QUrl url = BrowserAddress(address);
    if (url.isValid()) opener_(url);
}

}  // namespace quotelark
