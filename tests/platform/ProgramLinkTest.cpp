// SPDX-License-Identifier: GPL-3.0-or-later
// A helper process's link to its program: the requests, one a line, and the program's end.
#include "platform/qt/ProgramLink.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <string>
#include <vector>

namespace quotelark {
namespace {

TEST(ProgramLinkTest, WholeLinesGoOnWithoutTheirLineEnds) {
    QObject context;
    std::vector<std::string> lines;
    ProgramLink link(&context, QCoreApplication::applicationPid(),
                     [&lines](const std::string& line) { lines.push_back(line); });
    link.Received("aga", 3);
    EXPECT_TRUE(lines.empty()) << "half a line waits";
    link.Received("in\nagain\r\nx", 11);
    EXPECT_EQ(lines, (std::vector<std::string>{"again", "again"}));
    const std::string tooLong(2000, 'a');
    link.Received(tooLong.data(), tooLong.size());
    link.Received("again\n", 6);
    EXPECT_EQ(lines.size(), 2u) << "a line longer than any request is dropped whole";
    link.Received("again\n", 6);
    EXPECT_EQ(lines.size(), 3u);
}

// The id of a process that has ended: whatever later process may get it, the program is gone.
TEST(ProgramLinkTest, AProgramThatHasEndedIsGone) {
    QProcess child;
    qint64 pid = 0;
    QObject::connect(&child, &QProcess::started, [&] { pid = child.processId(); });
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_list_tests"});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_GT(pid, 0);
    QObject context;
    ProgramLink link(&context, pid, {});
    EXPECT_TRUE(link.ProgramGone());
}

}  // namespace
}  // namespace quotelark
