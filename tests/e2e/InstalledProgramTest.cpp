// SPDX-License-Identifier: GPL-3.0-or-later
// The installed program end to end: run from a package unpacked into a folder of its own
// (QUOTELARK_INSTALLED_ROOT, holding usr/), by a user who cannot write the program folder, as
// a user of the installed package would. scripts/package-check.sh runs it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "DesktopSession.h"
#include "GatewayScenarios.h"
#include "IconMatch.h"

namespace quotelark::e2e {
namespace {

TEST(InstalledProgram, RunsFromAFolderItCannotWriteWithItsDataInTheUsersFolder) {
    const QString root = qEnvironmentVariable("QUOTELARK_INSTALLED_ROOT");
    if (root.isEmpty()) GTEST_SKIP() << "QUOTELARK_INSTALLED_ROOT names no unpacked package";
    const QString programFolder = root + "/usr/lib/quotelark/";
    const QString program = root + "/usr/bin/quotelark";
    ASSERT_TRUE(QFileInfo(program).isSymLink()) << program.toStdString();
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    ASSERT_FALSE(QFileInfo(programFolder).isWritable())
        << "run this as a user who cannot write " << programFolder.toStdString();
    // The session takes the quote server from the program folder.
    qputenv("QUOTELARK_BIN_DIR", programFolder.toLocal8Bit());

    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    ASSERT_TRUE(session.StartQuoteServer({"--freeze"})) << session.Error().toStdString();
    ASSERT_TRUE(session.StartNotificationService()) << session.Error().toStdString();
    ProgramOptions options;
    options.shareList = "ROBN,,,999,DE,0.01\r\nWREN,2000,,999,US,0\r\n";
    options.dataInUserFolder = true;
    options.executable = program;
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();

    static const QRegularExpression updated(R"(^\d+\.\d\d - \((ROBN|WREN)\) - Updated \d\d:\d\d$)");
    ASSERT_TRUE(session.WaitFor(
        [&] {
            return !session.ProgramRunning() ||
                   (session.ItemCount() == 2 && updated.match(session.Tip(1)).hasMatch());
        },
        90s))
        << session.Tip(0).toStdString() << " / " << session.Tip(1).toStdString() << "\n"
        << session.ProgramOutput().toStdString();
    ASSERT_TRUE(session.ProgramRunning()) << session.ProgramOutput().toStdString();

    // The icons, with the tips and pictures of their updates.
    const struct {
        const char* code;
        const char* picture;
    } expected[] = {{"ROBN", "arw05up.ico"}, {"WREN", "buy.ico"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].code);
        const QRegularExpressionMatch match = updated.match(session.Tip(i));
        ASSERT_TRUE(match.hasMatch()) << session.Tip(i).toStdString();
        EXPECT_EQ(match.captured(1), expected[i].code);
        EXPECT_EQ(ClosestIcon(programFolder, session.Picture(i)).toStdString(),
                  expected[i].picture);
    }
    // The share list came from the user's data folder, and nothing was written beside the
    // program.
    EXPECT_TRUE(QFileInfo::exists(session.UserDataFolder() + "quotelark.dat"));
    EXPECT_FALSE(QFileInfo::exists(programFolder + "quotelark.dat"));
    EXPECT_FALSE(QFileInfo::exists(programFolder + "quotelark.ini"));
    // The buy alert reached the desktop's notification service.
    ASSERT_TRUE(session.WaitFor([&] { return !session.Notifications().empty(); }, 60s));
    EXPECT_EQ(session.Notifications()[0].summary, "Buy alert: WREN");
}

// The installed program, as the menu starts it, with nothing listening at its quote address: it
// starts the installed gateway and ends it.
class InstalledGateway : public ::testing::Test {
  protected:
    void SetUp() override {
        root = qEnvironmentVariable("QUOTELARK_INSTALLED_ROOT");
        if (root.isEmpty()) GTEST_SKIP() << "QUOTELARK_INSTALLED_ROOT names no unpacked package";
        qputenv("QUOTELARK_BIN_DIR", (root + "/usr/lib/quotelark/").toLocal8Bit());
        with.executable = root + "/usr/bin/quotelark";
        with.dataInUserFolder = true;
    }
    QString root;
    GatewayCase with;
};

TEST_F(InstalledGateway, StartsItsGatewayRestartsItAndEndsIt) {
    ProgramStartsItsGatewayAndEndsIt(with);
}

TEST_F(InstalledGateway, WithoutSourcesErrorsShowSoonAndACrashEndsTheGateway) {
    WithoutSourcesErrorsShowSoonAndASignalEndsBoth(with, SIGKILL);
}

TEST_F(InstalledGateway, TheChartSourceRefusingAGbShareShowsTheTwelveDataPrice) {
    TheChartSourceRefusingAGbShareShowsTheTwelveDataPrice(with);
}

}  // namespace
}  // namespace quotelark::e2e
