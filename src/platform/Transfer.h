// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quotelark {

// Why a transfer gave no usable answer.
enum class TransferFailure {
    None,              // a whole answer came, with a status below 400
    BadScheme,         // not an http or https address with a host: nothing was sent
    UnknownHost,       // the host's name could not be resolved
    Refused,           // nothing accepted a connection at the address
    ConnectionFailed,  // no connection for another reason (no route, a failed TLS handshake, ...)
    Cut,               // the connection broke before the answer was complete
    BadAnswer,         // what came back is no readable HTTP answer
    RefusedRedirect,   // a redirect to an address other than http or https, or one too many
    OverCap,           // the body, announced or received, is larger than the transfer takes
    TimedOut,          // no complete answer within the time limit
    HttpStatus,        // the server answered with status 400 or above; the body is its error page
};

// The header fields of an answer, in the order they came. Names compare without regard to case.
class ResponseHeaders {
  public:
    using Field = std::pair<std::string, std::string>;  // name as sent, value trimmed

    ResponseHeaders() = default;
    explicit ResponseHeaders(std::vector<Field> fields) : fields_(std::move(fields)) {}

    // The value of the first field of that name; nothing when the answer has none.
    std::optional<std::string> Find(std::string_view name) const {
        for (const Field& field : fields_) {
            if (SameName(field.first, name)) return field.second;
        }
        return std::nullopt;
    }
    const std::vector<Field>& Fields() const { return fields_; }

  private:
    static bool SameName(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (Lower(a[i]) != Lower(b[i])) return false;
        }
        return true;
    }
    static char Lower(char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }

    std::vector<Field> fields_;
};

// What one GET brought back. The body is empty after every failure but HttpStatus, whose error
// page is the body as it came. Status and headers are those of the last answer whose head came
// (after redirects); 0 and none when no head came.
template <typename Body>
struct TransferAnswer {
    Body body;
    TransferFailure failure = TransferFailure::None;
    int status = 0;
    ResponseHeaders headers;

    bool Failed() const { return failure != TransferFailure::None; }
};

using TextAnswer = TransferAnswer<std::string>;
using ByteAnswer = TransferAnswer<std::vector<std::uint8_t>>;

// One HTTP GET at a time, with a hard limit for the whole request. The call returns when the
// request has completed, failed or timed out; the user interface keeps answering meanwhile.
class Transfer {
  public:
    static constexpr int kRequestTimeoutSeconds = 45;

    virtual ~Transfer() = default;
    // The response body as text: the bytes exactly as received.
    virtual TextAnswer FetchText(const std::string& url) = 0;
    // The response body as bytes.
    virtual ByteAnswer FetchBytes(const std::string& url) = 0;
};

}  // namespace quotelark
