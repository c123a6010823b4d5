// SPDX-License-Identifier: GPL-3.0-or-later
// The program's windows are owned by its hidden main window on Windows: no shell gives an owned
// window a taskbar button. Needs Qt's windows platform (native windows); on the offscreen
// platform there is nothing to own.
#include <gtest/gtest.h>
#include <windows.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

#include "platform/qt/TaskbarButton.h"

namespace quotelark {
namespace {

std::wstring OwnerTitle(const QWidget& window) {
    const HWND owner = ::GetWindow(reinterpret_cast<HWND>(window.winId()), GW_OWNER);
    wchar_t title[64] = {};
    if (owner) ::GetWindowTextW(owner, title, 64);
    return title;
}

TEST(TaskbarButtonWindowsTest, TheProgramsWindowsAreOwnedByTheHiddenMainWindow) {
    if (QGuiApplication::platformName() != QLatin1String("windows")) {
        GTEST_SKIP() << "needs native windows, not "
                     << QGuiApplication::platformName().toStdString();
    }
    QWidget tool;
    tool.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    KeepOffTaskbar(tool);
    QMenu menu;
    menu.addAction("Exit");
    KeepOffTaskbar(menu);
    QWidget other;  // not given: left as Qt makes it
    other.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    for (QWidget* window : {&tool, static_cast<QWidget*>(&menu), &other}) {
        window->resize(80, 40);
        window->show();
    }
    QApplication::processEvents();
    EXPECT_EQ(OwnerTitle(tool), L"Share Details");
    EXPECT_EQ(OwnerTitle(menu), L"Share Details");
    EXPECT_EQ(OwnerTitle(other), L"");
    const HWND owner = ::GetWindow(reinterpret_cast<HWND>(tool.winId()), GW_OWNER);
    EXPECT_FALSE(::IsWindowVisible(owner)) << "the hidden main window never shows";

    // Shown again after a change of its flags (a new native window), it is owned again.
    tool.hide();
    tool.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    tool.show();
    QApplication::processEvents();
    EXPECT_EQ(OwnerTitle(tool), L"Share Details");
}

}  // namespace
}  // namespace quotelark
