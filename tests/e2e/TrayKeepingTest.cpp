// SPDX-License-Identifier: GPL-3.0-or-later
// The published tray keeps its icons with a watcher that drops them: the tray itself, in this
// process, on the private desktop's bus beside the session's own watcher. Only the watcher's
// list is read (no call to an item), so the one thread serves both ends.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <chrono>

#include "DesktopSession.h"
#include "platform/qt/freedesktop/StatusNotifierTray.h"

namespace quotelark::e2e {
namespace {

using namespace std::chrono_literals;

TEST(TrayKeeping, ADroppedIconComesBackInItsPlaceAndARemovedOneStaysAway) {
    static int argc = 1;
    static char name[] = "tray_keeping_test";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);  // pictures need one, before the session
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    qputenv("DBUS_SESSION_BUS_ADDRESS", session.BusAddress().toUtf8());
    RegisterDBusMenuTypes();
    RegisterStatusNotifierTypes();

    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::green);
    const QIcon picture(QPixmap::fromImage(image));
    StatusNotifierTray tray({}, {300, 100, 5});
    for (int i = 0; i < 3; ++i) tray.Add(i, picture, "Waiting for Connection");
    // Each icon as the watcher knows it: its connection's name, new when the connection is.
    const auto all = [&] {
        return QStringList{tray.ServiceOf(0), tray.ServiceOf(1), tray.ServiceOf(2)};
    };
    const auto shown = [&] {
        QStringList services;
        for (const TrayItem& item : session.Items()) services << item.service;
        return services;
    };
    ASSERT_TRUE(session.WaitFor([&] { return shown() == all(); }, 10s))
        << shown().join(' ').toStdString();

    // Dropped while still on the bus, and announced: back in its place.
    ASSERT_TRUE(session.DropItem(0));
    ASSERT_EQ(shown(), all().mid(1));
    EXPECT_TRUE(session.WaitFor([&] { return shown() == all(); }, 10s))
        << shown().join(' ').toStdString();

    // Removed by the program (its name leaves the bus, and the watcher announces it): it stays
    // away, also well past the check and the pause that would bring a dropped one back.
    const QStringList kept = {all()[0], all()[2]};
    tray.Delete(1);
    EXPECT_EQ(tray.ServiceOf(1), QString());
    ASSERT_TRUE(session.WaitFor([&] { return shown() == kept; }, 10s));
    session.Pump(2s);
    EXPECT_EQ(shown(), kept);

    // Added again, it comes back.
    tray.Add(1, picture, "again");
    EXPECT_TRUE(session.WaitFor([&] { return shown().size() == 3; }, 10s));
}

}  // namespace
}  // namespace quotelark::e2e
