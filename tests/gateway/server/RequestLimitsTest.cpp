// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes of a request's head against the limits: which status refuses it, if any.
#include <gtest/gtest.h>

#include "RequestLimits.h"

namespace quotelark::quoteserver {
namespace {

// Limits are met at the exact size and one past it; status 0 means not refused. A line that is too
// long gives 414 even when the head is too long as well.
TEST(HeadRefusalTest, TheLineTheHeaderLinesTheHeadAndAnAnnouncedBody) {
    constexpr std::size_t kMax = 16 * 1024;
    struct Case {
        const char* what;
        // In order: request line, whole head, longest header line, announced body. Head and body
        // share kMax: a head of 400 leaves 15984 of 16384, so 15985 is refused. Added to 400, the
        // huge body would wrap round to 399 and seem to fit.
        RequestHead head;
        unsigned int status;
    } cases[] = {
        {"small", {100, 400, 60, std::nullopt}, 0},
        {"line at the limit", {kMaxRequestLine, kMaxRequestLine + 100, 60, std::nullopt}, 0},
        {"line over", {kMaxRequestLine + 1, kMaxRequestLine + 100, 60, std::nullopt}, 414},
        {"line over and head over", {kMaxRequestLine + 1, kMax + 1, 60, std::nullopt}, 414},
        {"header line at the limit",
         {100, kMaxRequestLine + 200, kMaxRequestLine, std::nullopt},
         0},
        {"header line over", {100, kMaxRequestLine + 200, kMaxRequestLine + 1, std::nullopt}, 400},
        {"head at the limit", {100, kMax, 60, std::nullopt}, 0},
        {"head over", {100, kMax + 1, 60, std::nullopt}, 400},
        {"body fills the rest", {100, 400, 60, kMax - 400}, 0},
        {"body one over the rest", {100, 400, 60, kMax - 399}, 400},
        {"body huge", {100, 400, 60, ~0ull}, 400},
        {"head full, no body", {100, kMax, 60, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(HeadRefusal(c.head, kMax), c.status) << c.what;
}

}  // namespace
}  // namespace quotelark::quoteserver
