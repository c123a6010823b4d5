// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/WireUrl.h"

#include <gtest/gtest.h>

namespace quotelark {
namespace {

// Runs WireUrl over pairs of input and expected output: spaces, control bytes, non-ASCII bytes and
// some punctuation become percent escapes, while characters such as & and = pass unchanged.
TEST(WireUrlTest, EncodesOnlyWhatCannotStandInARequestLine) {
    // A percent sign stays only before two hex digits: %41 is kept, while %4 and %G1 get theirs
    // written as %25.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"http://h/q?Symbol=US%3AIBM", "http://h/q?Symbol=US%3AIBM"},
        {"http://h/q?a=1&b=x+y/z:~!$'()*,;=@[]", "http://h/q?a=1&b=x+y/z:~!$'()*,;=@[]"},
        {"http://h/q?s=A B", "http://h/q?s=A%20B"},
        {"http://h/q?s=A#B", "http://h/q?s=A%23B"},
        {std::string("a\0b\r\n\x7f", 6), "a%00b%0D%0A%7F"},
        {"\xC3\xA9\xFF", "%C3%A9%FF"},
        {"%41%4a%4F", "%41%4a%4F"},
        {"a|b{c}\"d<e>^`\\", "a%7Cb%7Bc%7D%22d%3Ce%3E%5E%60%5C"},
        {"%", "%25"},
        {"%4", "%254"},
        {"%G1", "%25G1"},
        {"50%off", "50%25off"},
    };
    for (const auto& [entry, wire] : cases) {
        EXPECT_EQ(WireUrl(entry), wire) << entry;
    }
}

}  // namespace
}  // namespace quotelark
