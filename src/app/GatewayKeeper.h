// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/GatewayStarter.h"
#include "platform/ShareSearch.h"
#include "platform/Transfer.h"

namespace quotelark {

// The port of the local gateway that serves an address: an http address on 127.0.0.1 or
// localhost, its port given or 80. Nothing for any other address (another host, another
// loopback address, https, a user name, a port that is not one), which the gateway, listening on
// 127.0.0.1 over plain HTTP, could not serve.
std::optional<int> LocalGatewayPort(std::string_view address);

// Keeps the local quote gateway running while the program reads its quote pages from it. The
// program's requests pass through it unchanged; when one to the gateway's address fails because
// nothing listens there any more, the gateway is started again (at most once a minute) and the
// same request is made once more, so the update that found it gone still gets its page. The
// failure tells whether the gateway is gone: a refused connection says so, an answer of any kind
// (an error page, a body past the cap, a time limit) says it is there; only a connection that
// broke or could not be made for another reason leaves it to be asked whether something listens.
// Every start, the first and each one again, is in the one mode the keeper was given.
// A gateway that something else started is used as it is.
class GatewayKeeper : public Transfer {
  public:
    static constexpr double kRestartPauseSeconds = 60;

    GatewayKeeper(Transfer& transfer, GatewayStarter& starter, Clock& clock,
                  Diagnostics& diagnostics, const std::string& quoteAddress,
                  GatewayMode mode = GatewayMode::Live);

    // At start-up: starts the gateway when the quote address is on loopback and nothing accepts
    // a connection there. Returns once it listens or has failed (at most the starter's wait).
    void StartIfAbsent();

    TextAnswer FetchText(const std::string& url) override;
    ByteAnswer FetchBytes(const std::string& url) override;

    // After a request to url failed so: whether the gateway was gone and has been started again,
    // so that the request is worth making once more.
    bool Revived(const std::string& url, TransferFailure failure);

  private:
    template <typename Answer, typename Fetch>
    Answer Kept(const std::string& url, Fetch fetch);
    bool Start();

    Transfer& transfer_;
    GatewayStarter& starter_;
    Clock& clock_;
    Diagnostics& diagnostics_;
    std::optional<int> port_;
    GatewayMode mode_;
    std::optional<double> lastRestart_;  // when the gateway was last started again
    std::string lastFailure_;            // why the last start failed; "" after a good one
};

// The editor's share search on its road to the gateway: a search that fails because the gateway
// is gone gets it started again by the keeper, as a quote page does, and is asked once more.
class KeptShareSearch : public ShareSearch {
  public:
    // address: where the search asks, scheme and host as the quote pages use them.
    KeptShareSearch(ShareSearch& search, GatewayKeeper& keeper, std::string address);

    void Find(const std::string& text, Answer answer) override;
    void Cancel() override;

  private:
    ShareSearch& search_;
    GatewayKeeper& keeper_;
    std::string address_;
    unsigned long serial_ = 0;  // counts the searches asked and cancelled
};

}  // namespace quotelark
