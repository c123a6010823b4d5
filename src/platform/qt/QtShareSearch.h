// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <chrono>

#include "platform/ShareSearch.h"
#include "platform/qt/HttpRequest.h"

namespace quotelark {

// Searches shares through the local gateway's /search route, with the program's one request
// piece, without waiting. A newer search aborts the one still running, so at most one request is
// in flight. Any answer other than a 200 with the expected JSON, a redirect, a body past the
// cap, a failed connection or the time limit gives no suggestions; nothing is ever shown to the
// user from here.
class QtShareSearch : public ShareSearch {
  public:
    static constexpr qint64 kBodyCap = 256 * 1024;

    // server: scheme and host of the gateway, as the quote pages use it.
    explicit QtShareSearch(std::string server,
                           std::chrono::milliseconds timeout = std::chrono::seconds(5));

    void Find(const std::string& text, Answer answer) override;
    void Cancel() override;

  private:
    std::string server_;
    HttpRequest request_;
};

// The suggestions in the body of a search answer; empty when it is not the expected JSON.
std::vector<ShareSuggestion> ParseSearchAnswer(const QByteArray& body);

}  // namespace quotelark
