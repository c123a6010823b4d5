#include "common/DragRule.h"

#include <gtest/gtest.h>

namespace quotelark {
namespace {

TEST(DragRule, OnlyTheLeftButtonAlone) {
    EXPECT_TRUE(DragsWindow(kLeftButton));
    EXPECT_FALSE(DragsWindow(kLeftButton | kRightButton));
    EXPECT_FALSE(DragsWindow(kRightButton));
    EXPECT_FALSE(DragsWindow(kLeftButton | kMiddleButton));
    EXPECT_FALSE(DragsWindow(0));
}

}  // namespace
}  // namespace quotelark
