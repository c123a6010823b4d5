// SPDX-License-Identifier: GPL-3.0-or-later
// Quotelark: share prices in the system tray. This file only wires the program together.
#include <QApplication>

#include "app/GatewayKeeper.h"
#include "app/MainController.h"
#include "app/RefreshScheduler.h"
#include "app/StartApplication.h"
#include "app/TrayIcons.h"
#include "charts/ChartDownload.h"
#include "charts/ChartWindowQt.h"
#include "common/Addresses.h"
#include "common/AlertSettings.h"
#include "common/GatewaySettings.h"
#include "common/ProgramFiles.h"
#include "common/SharedState.h"
#include "common/Version.h"
#include "platform/qt/EndSignals.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtConnectionState.h"
#include "platform/qt/QtDiagnostics.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtFileSystem.h"
#include "platform/qt/QtGatewayStarter.h"
#include "platform/qt/QtInstanceLock.h"
#include "platform/qt/QtLocale.h"
#include "platform/qt/QtNotifier.h"
#include "platform/qt/QtPaths.h"
#include "platform/qt/QtProcess.h"
#include "platform/qt/QtSettingsSource.h"
#include "platform/qt/QtShareSearch.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/QtTicker.h"
#include "platform/qt/QtTransfer.h"
#include "platform/qt/QtTrayHost.h"
#include "platform/qt/QtWindowTraits.h"
#include "quotes/ShareUpdater.h"
#include "settings/SettingsEditorQt.h"
#include "sharelist/ShareList.h"
#include "splash/SplashWindowQt.h"

int main(int argc, char** argv) {
    using namespace quotelark;

    // The program reads no command line: Qt is given only the program's name.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName("quotelark");
    // Every window carries the desktop entry's id, so panels and docks group them.
    QApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QApplication::setQuitOnLastWindowClosed(false);

    const ProgramPaths paths = ResolveProgramPaths();

    QtFileSystem files;
    QtInstanceLock instanceLock;
    QtDialogs dialogs;
    QtTransfer transfer;
    QtConnectionState connection;
    QtClock clock;
    QtLocale locale;
    QtSettingsSource settings(paths.SettingsFile());
    // The end at once runs no destructor: the lock's file goes there by hand.
    QtProcess process([&instanceLock] { instanceLock.Release(); });
    // QUOTELARK_TEST_MINUTE_MS runs the program's minute faster, for the whole-program soak and
    // the memory benchmark only (100 ms at the least); a user's program never has it.
    const int testMinuteMs = qEnvironmentVariableIntValue("QUOTELARK_TEST_MINUTE_MS");
    QtTicker timer1(testMinuteMs >= 100 ? testMinuteMs : 0);
    QtShell shell;
    QtTrayHost trayHost(paths.programFolder);
    QtDiagnostics diagnostics;

    // A second instance ends silently before anything is asked of the desktop; the start-up
    // sequence asks again and finds the lock already held by this process.
    if (instanceLock.AnotherInstanceRunning()) process.EndNow();
    if (!CheckTrayAvailable(trayHost, dialogs)) return 1;

    const Addresses addresses = LoadAddresses(settings);
    // The quote pages come through the keeper of the local gateway, started here when needed.
    QtGatewayStarter gatewayStarter(paths.programFolder);
    GatewayKeeper gateway(transfer, gatewayStarter, clock, diagnostics,
                          addresses.QuoteServerAddress,
                          LoadGatewaySettings(settings, paths.installed).Mode);
    gateway.StartIfAbsent();
    SharedState state;
    ShareListFile shareList(files, dialogs, paths.DataFile());
    TrayIcons trayIcons(trayHost, paths.programFolder, clock);
    ChartDownloader charts(state, gateway, files, addresses.ChartServerAddress);
    QtNotifier notifier(trayHost);
    AlertNotices alertNotices(notifier, LoadAlertSettings(settings).Notify);
    ShareUpdater shareUpdater(state, connection, gateway, trayIcons, charts, clock, locale,
                              addresses.QuoteServerAddress, diagnostics, &alertNotices);
    RefreshScheduler scheduler(state);

    // The windows reach the controller, made below, through this pointer.
    MainController* controller = nullptr;
    const WindowTraits windows = DesktopWindowTraits();
    // The editor's suggestions ask the same gateway as the quote pages, through its keeper.
    QtShareSearch shareSearch(addresses.QuoteServerAddress);
    KeptShareSearch keptSearch(shareSearch, gateway, addresses.QuoteServerAddress);
    SettingsEditorQt settingsEditor({state, shareList, dialogs, locale,
                                     [&controller] { controller->Restart(); }, windows,
                                     &keptSearch});
    SplashWindowQt splash({state, clock, shell, paths.ProgramFile(kSplashPicture),
                           addresses.UpdateSiteAddress, windows},
                          HelperProgramFile(paths, kSplashHelper));
    ChartWindowQt chart(
        {state, clock, files, charts,
         [&controller]() -> const std::vector<ShareEntry>& { return controller->Shares(); },
         [&controller] { return controller->UpdateRunning(); }, windows});

    MainController mainController({state, shareList, trayHost, trayIcons, shareUpdater, scheduler,
                                   connection, dialogs, process, timer1, settingsEditor, splash,
                                   chart});
    controller = &mainController;

    // The end by the system: a signal, or the session ending.
    WatchEndSignals(&app, [controller] { controller->Terminate(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [controller] { controller->Terminate(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                     [controller] { controller->Terminate(); });

    StartApplication(
        {state, instanceLock, process, shareList, settingsEditor, splash, mainController});
    ReleaseFreedMemory();
    return app.exec();
}
