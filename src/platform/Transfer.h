#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quotelark {

// One HTTP GET at a time, with a hard limit for the whole request. The call returns when the
// request has completed, failed or timed out; the user interface keeps answering meanwhile.
// Every failure (time-out, refused connection, unknown host, oversized body, a scheme other
// than http or https) yields an empty result.
class Transfer {
  public:
    static constexpr int kRequestTimeoutSeconds = 45;

    virtual ~Transfer() = default;
    // The response body as text: the bytes exactly as received.
    virtual std::string FetchText(const std::string& url) = 0;
    // The response body as bytes.
    virtual std::vector<std::uint8_t> FetchBytes(const std::string& url) = 0;
};

}  // namespace quotelark
