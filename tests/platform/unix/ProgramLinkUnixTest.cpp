// SPDX-License-Identifier: GPL-3.0-or-later
// On Unix the helper's program is its parent, and its requests come on the standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <string>
#include <vector>

#include "platform/qt/ProgramLink.h"

namespace quotelark {
namespace {

TEST(ProgramLinkUnixTest, TheParentThatStartedTheHelperIsThere) {
    QObject context;
    ProgramLink link(&context, ::getppid(), {});
    EXPECT_FALSE(link.ProgramGone());
}

TEST(ProgramLinkUnixTest, RequestsComeThroughTheStandardInput) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int savedInput = ::dup(STDIN_FILENO);
    ASSERT_EQ(::dup2(pipeEnds[0], STDIN_FILENO), STDIN_FILENO);
    std::vector<std::string> lines;
    {
        QObject context;
        ProgramLink link(&context, ::getppid(),
                         [&lines](const std::string& line) { lines.push_back(line); });
        ASSERT_EQ(::write(pipeEnds[1], "again\nagain\n", 12), 12);
        // Waits for the event, not for a time: the limit only ends a test that has failed.
        QElapsedTimer waited;
        waited.start();
        while (lines.size() < 2 && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        ::close(pipeEnds[1]);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    ::close(pipeEnds[0]);
    EXPECT_EQ(lines, (std::vector<std::string>{"again", "again"}));
}

}  // namespace
}  // namespace quotelark
