// On Windows the helper watches its program through a handle on the program's process.
#include <gtest/gtest.h>
#include <windows.h>

#include <QObject>

#include "platform/qt/ProgramLink.h"

namespace quotelark {
namespace {

TEST(ProgramLinkWindowsTest, AProgramThatRunsIsThere) {
    QObject context;
    ProgramLink link(&context, static_cast<long long>(::GetCurrentProcessId()), {});
    EXPECT_FALSE(link.ProgramGone());
}

}  // namespace
}  // namespace quotelark
