// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <chrono>

#include "platform/Transfer.h"
#include "platform/qt/HttpRequest.h"

namespace quotelark {

// HTTP GET through the program's one request piece, waited for in a nested event loop, so the
// tray, menus and windows keep answering while a request runs. Each request is one line in the
// log: a failure a warning with its reason, a good answer a debug line.
class QtTransfer : public Transfer {
  public:
    static constexpr qint64 kDefaultBodyCap = 16 * 1024 * 1024;
    static constexpr int kMaxRedirects = 5;

    explicit QtTransfer(
        std::chrono::milliseconds timeout = std::chrono::seconds(kRequestTimeoutSeconds),
        qint64 bodyCap = kDefaultBodyCap);

    TextAnswer FetchText(const std::string& url) override;
    ByteAnswer FetchBytes(const std::string& url) override;

  private:
    HttpAnswer Fetch(const std::string& url);

    HttpRequest::Limits limits_;
};

}  // namespace quotelark
