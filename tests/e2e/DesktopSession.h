// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private desktop for end-to-end tests: an X server (Xvfb), a session bus of its own, and a
// StatusNotifierItem watcher and host living in the test process, through which the test reads
// every tray icon the program shows. The program runs from a private copy of the program folder
// (build/bin, found through the environment variable QUOTELARK_BIN_DIR).
//
// Everything talks only to 127.0.0.1 and to the private bus and display. The test process needs
// no QApplication of its own: the session creates a QCoreApplication when none exists.
// Calls that wait (WaitFor, Pump, the item readers) keep the test's event loop running, so the
// watcher answers the program meanwhile.

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace quotelark::e2e {

using namespace std::chrono_literals;

// One StatusNotifierItem that registered with the watcher and is still on the bus.
struct TrayItem {
    QString service;  // the bus name it registered with (unique or well-known)
    QString path;     // its object path, "/StatusNotifierItem" for Qt's items
};

// One notification the program sent to the desktop's notification service.
struct Notification {
    QString appName;
    QString appIcon;
    QString summary;
    QString body;
    QVariantMap hints;
    int expireTimeout = -1;
};

// One entry of an item's published menu (com.canonical.dbusmenu), as a panel reads it.
struct MenuEntry {
    int id = 0;
    QString type;   // "standard" or "separator"
    QString label;  // "" for a separator
    bool enabled = true;
    bool visible = true;
};

struct ProgramOptions {
    // The bytes of quotelark.dat, written beside the program unless writeShareList is false.
    QByteArray shareList;
    bool writeShareList = true;
    // The whole quotelark.ini. Empty: an [Addresses] section pointing all three addresses at the
    // local quote server when it runs, else at an unused loopback port. None is written when
    // writeSettings is false.
    QByteArray settings;
    bool writeSettings = true;
    QStringList arguments;
    // The program to run: a file name in the program folder, or an absolute path.
    QString executable = "quotelark";
    // Where quotelark.dat and quotelark.ini are written: beside the program copy, or in the
    // user's data folder (UserDataFolder()), where an installed program keeps them.
    bool dataInUserFolder = false;
    // Whether the copy of the program folder holds the quote gateway, which the program starts
    // when nothing listens at its loopback quote address. Without it that start fails, and the
    // program goes on as without a gateway.
    bool withGateway = false;
    // More environment for the program, and for a gateway it starts. The gateway's source
    // variables (QUOTELARK_YAHOO_BASE, QUOTELARK_COOKIE_BASE, QUOTELARK_NASDAQ_BASE) point at a
    // closed loopback port unless given here: a gateway never leaves loopback.
    QMap<QString, QString> environment;
};

// How the private desktop is made.
struct SessionOptions {
    // Whether a StatusNotifierItem watcher (with its host) lives on the private bus. Without
    // it the desktop offers only an XEmbed tray, when one is started (StartXEmbedTray()).
    bool withWatcher = true;
};

// A window trayer holds in its panel: one tray icon of an XEmbed client.
struct EmbeddedIcon {
    QString window;     // the X window id, as xwininfo prints it ("0x400020")
    QString className;  // the class of its WM_CLASS, "quotelark" for the program's icons
    QRect geometry;     // its place and size on the screen
};

class MenuSignals;

class DesktopSession {
  public:
    // Starts Xvfb, the private bus and (unless told not to) the watcher. Check Ready() (and
    // Error()) afterwards.
    explicit DesktopSession(const SessionOptions& options = {});
    // Ends the program, the quote server, the bus and the X server.
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    bool Ready() const;
    // What went wrong last (start-up of the session, a failed helper), for test messages.
    QString Error() const;
    QString Display() const;     // ":N"
    QString BusAddress() const;  // the private bus

    // The local quote server (build/bin/quotelark-quoteserver), started with "--port 0" (it
    // picks a free loopback port and names it on its first line) and the extra arguments.
    bool QuoteServerAvailable() const;
    bool StartQuoteServer(const QStringList& extraArguments = {});
    int QuoteServerPort() const;         // 0 when it does not run
    QString QuoteServerAddress() const;  // "http://127.0.0.1:N"; "" when it does not run
    // Ends the quote server; a new one may then be started, on the same port with "--port N".
    void StopQuoteServer();

    // A notification service on the private bus that records what it is sent; without it the
    // desktop has none. Received() holds the notifications in the order they came.
    bool StartNotificationService();
    std::vector<Notification> Notifications();

    // An XEmbed system tray (trayer) along the top edge of the screen, from its left end; true
    // once its panel shows. Start it before the program, as a desktop's panel is.
    bool StartXEmbedTray();
    // The icon windows embedded in the tray's panel, left to right; empty without a tray.
    std::vector<EmbeddedIcon> EmbeddedIcons();

    // Copies the program folder, writes quotelark.dat and quotelark.ini and starts the program
    // on the private display and bus, with a private HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME.
    bool StartProgram(const ProgramOptions& options);
    QString ProgramFolder() const;  // the private copy, ending with '/'
    // The program's data folder in the private HOME when its folder cannot be written
    // ($XDG_DATA_HOME/quotelark/), ending with '/'.
    QString UserDataFolder() const;
    // The program's private XDG_RUNTIME_DIR (where its instance lock lies), ending with '/'.
    QString RuntimeFolder() const;
    bool ProgramRunning() const;
    qint64 ProgramProcessId() const;  // 0 when it does not run
    int ProgramExitCode() const;      // -1 while it runs or when it crashed
    bool ProgramCrashed() const;
    QByteArray ProgramOutput();  // everything it wrote to stdout and stderr so far
    void StopProgram();          // kills it when it still runs

    // The registered items that are still on the bus, in the order they registered.
    std::vector<TrayItem> Items();
    int ItemCount();
    // The item's tip (the title of its ToolTip); "" when there is no such item.
    QString Tip(int index);
    // The tooltip's text under its title (a second line some desktops draw); "" when none.
    QString Subtitle(int index);
    // The largest of the item's IconPixmap pictures; a null image when there is none.
    QImage Picture(int index);
    // The item's Status: "Active", "Passive" or "NeedsAttention" (a desktop then shows its
    // attention picture instead); "" when there is no such item.
    QString Status(int index);
    // The SNI ContextMenu(x, y) and Activate(x, y) calls on an item (what a desktop sends for a
    // right and a left click). False when the item is gone or the call failed.
    bool ContextMenu(int index, int x, int y);
    bool Activate(int index, int x, int y);
    // ContextMenu as a desktop that waits for the answer sends it: true when the program
    // answered (not with an error) within the time given. The test's events run meanwhile.
    bool ContextMenuAnswered(int index, int x, int y, std::chrono::milliseconds within);
    // ContextMenu, then the wait until the menu shows: a window that was not there. False when
    // the call failed or no new window came within the time given.
    bool OpenMenu(int index, int x, int y, std::chrono::milliseconds within = 20s);

    // The item's XAyatanaLabel, the text a panel such as GNOME's draws beside the icon; "" when
    // it is empty or there is no such item.
    QString Label(int index);
    // The item's Menu property (an object path), "" when there is none.
    QString MenuPath(int index);
    // The item's Id property.
    QString ItemId(int index);
    // Ends the session's watcher and starts a new one, as a panel that restarts does: the items
    // are forgotten until they register again.
    bool RestartWatcher();
    // The watcher forgets the item at this place while it stays on the bus, and announces it as
    // unregistered (GNOME's AppIndicator extension does so now and then). False without one.
    bool DropItem(int index);
    // The item's published menu as a panel reads it (GetLayout of the whole tree): the root's
    // children in order. Empty when the item publishes none or the call failed.
    std::vector<MenuEntry> Menu(int index);
    // What a panel sends when the menu opens (AboutToShow on the root) and when an entry is
    // chosen (Event "clicked"). True when the program answered without an error.
    bool MenuAboutToShow(int index);
    bool MenuClicked(int index, int id);
    // The same; error: the D-Bus error's name when the call had no answer (for an entry that
    // ends the program, whose answer may not leave before the program has ended).
    bool MenuClicked(int index, int id, QString& error);
    // The introspection data of an object of the item's bus name (its item, "/StatusNotifierItem",
    // or its menu), "" when it cannot be read.
    QString Introspect(int index, const QString& path);
    // From the first call on, the session records every ItemsPropertiesUpdated signal of the
    // published menus; MenuEnabledSignals() gives, for each signal in order, whether it set all
    // its entries enabled (1), all disabled (0), or mixed or none (-1).
    std::vector<int> MenuEnabledSignals();
    // Likewise, the labels of every XAyatanaNewLabel signal, in order.
    QStringList LabelSignals();

    // Input on the private display (xdotool): key names as xdotool knows them ("Up", "Return",
    // "Escape", "Down"), pressed one after the other.
    bool PressKeys(const QStringList& keys);
    bool MovePointer(int x, int y);
    // Presses and releases a mouse button where the pointer is (1 left, 2 middle, 3 right).
    bool ClickButton(int button);
    // A window's place and size on the screen; an empty rectangle when it cannot be read.
    QRect WindowGeometry(const QString& window);
    // Asks a window to close as a window manager does (Alt+F4, a panel's close).
    bool CloseWindow(const QString& window);
    // Moves a window's top-left corner to x, y.
    bool MoveWindow(const QString& window, int x, int y);
    // The X windows that are mapped (visible) right now; a pop-up menu adds one.
    QStringList VisibleWindows();
    // The whole screen.
    QImage Screenshot();

    // Runs events until the predicate holds (true) or the time is up (false).
    bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 20s);
    // Runs events for the given time.
    void Pump(std::chrono::milliseconds duration);

  private:
    MenuSignals* Signals();  // made on first use
    QString ToolTipText(int index, bool subtitle);

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace quotelark::e2e
