#pragma once
#include <QByteArray>
#include <chrono>
#include <optional>

#include "platform/Transfer.h"

namespace quotelark {

// HTTP GET with Qt Network's sockets. The call waits in a nested event loop, so the tray, menus
// and windows keep answering while a request runs. The answer is read from the connection on this
// thread alone, through a socket whose read buffer is bounded from before it connects: however
// the threads are scheduled, no more of a body waits in memory than that buffer and the part the
// transfer has taken.
// Safe forms: only http and https addresses are fetched; at most kMaxRedirects redirects are
// followed, each of them only to http or https; a body larger than the cap fails the transfer
// as soon as it is exceeded; the whole request, redirects included, ends at the time limit
// however slowly the server sends.
class QtTransfer : public Transfer {
  public:
    static constexpr qint64 kDefaultBodyCap = 16 * 1024 * 1024;
    static constexpr int kMaxRedirects = 5;

    explicit QtTransfer(
        std::chrono::milliseconds timeout = std::chrono::seconds(kRequestTimeoutSeconds),
        qint64 bodyCap = kDefaultBodyCap);

    std::string FetchText(const std::string& url) override;
    std::vector<std::uint8_t> FetchBytes(const std::string& url) override;

  private:
    // The body, or nothing when the request failed.
    std::optional<QByteArray> Fetch(const std::string& url);

    std::chrono::milliseconds timeout_;
    qint64 bodyCap_;
};

}  // namespace quotelark
