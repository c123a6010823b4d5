// SPDX-License-Identifier: GPL-3.0-or-later
// On Windows the helper watches its program through a handle on the program's process, and
// reads the program's requests from the pipe on its standard input.
#include <gtest/gtest.h>
#include <windows.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <string>
#include <vector>

#include "platform/qt/ProgramLink.h"

namespace quotelark {
namespace {

TEST(ProgramLinkWindowsTest, AProgramThatRunsIsThere) {
    QObject context;
    ProgramLink link(&context, static_cast<long long>(::GetCurrentProcessId()), {});
    EXPECT_FALSE(link.ProgramGone());
}

TEST(ProgramLinkWindowsTest, RequestsComeThroughTheInputPipe) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(::CreatePipe(&read, &write, nullptr, 0));
    const HANDLE savedInput = ::GetStdHandle(STD_INPUT_HANDLE);
    ::SetStdHandle(STD_INPUT_HANDLE, read);
    std::vector<std::string> lines;
    {
        QObject context;
        ProgramLink link(&context, static_cast<long long>(::GetCurrentProcessId()),
                         [&lines](const std::string& line) { lines.push_back(line); });
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(write, "again\nagain\n", 12, &written, nullptr));
        // Waits for the event, not for a time: the limit only ends a test that has failed.
        QElapsedTimer waited;
        waited.start();
        while (lines.size() < 2 && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        ::CloseHandle(write);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    }
    ::SetStdHandle(STD_INPUT_HANDLE, savedInput);
    ::CloseHandle(read);
    EXPECT_EQ(lines, (std::vector<std::string>{"again", "again"}));
}

}  // namespace
}  // namespace quotelark
