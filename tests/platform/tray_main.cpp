// SPDX-License-Identifier: GPL-3.0-or-later
// The tray host's tests need a QApplication (the pop-up menu is a widget). They run on the
// offscreen platform, also when the test list is read without the test's environment.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
