// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Untyped.h"

#include <gtest/gtest.h>

namespace quotelark {
namespace {

// Checks the conversions of Untyped, which starts empty and can hold a number, a flag or a text;
// reading an empty value gives zero, false or empty text instead of failing.
TEST(Untyped, EmptyReadsAsZeroFalseAndEmptyText) {
    Untyped value;
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(value.AsNumber(), 0);
    EXPECT_FALSE(value.AsFlag());
    EXPECT_EQ(value.AsText(), "");
}

TEST(Untyped, HoldsANumberAFlagOrAText) {
    EXPECT_EQ(Untyped::Number(15).AsNumber(), 15);
    EXPECT_EQ(Untyped::Number(15).AsText(), "15");
    EXPECT_TRUE(Untyped::FromFlag(kTrue).AsFlag());
    EXPECT_FALSE(Untyped::FromFlag(kFalse).AsFlag());
    // A false flag is still a held value, though it reads like an empty one.
    EXPECT_FALSE(Untyped::FromFlag(kFalse).IsEmpty());
    EXPECT_EQ(Untyped::Text("/tmp/x/").AsText(), "/tmp/x/");
    EXPECT_EQ(Untyped::Text("/tmp/x/").AsNumber(), 0);
    Untyped cleared = Untyped::Number(3);
    cleared.Clear();
    EXPECT_TRUE(cleared.IsEmpty());
}

}  // namespace
}  // namespace quotelark
