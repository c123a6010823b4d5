// On Unix the helper's program is its parent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QObject>

#include "platform/qt/ProgramLink.h"

namespace quotelark {
namespace {

TEST(ProgramLinkUnixTest, TheParentThatStartedTheHelperIsThere) {
    QObject context;
    ProgramLink link(&context, ::getppid(), {});
    EXPECT_FALSE(link.ProgramGone());
}

}  // namespace
}  // namespace quotelark
