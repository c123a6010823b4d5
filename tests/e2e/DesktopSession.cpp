// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopSession.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <atomic>

#include "MenuSignals.h"
#include "NotificationService.h"
#include "StatusNotifierWatcher.h"

namespace quotelark::e2e {

namespace {

// Runs a private desktop for a test: an Xvfb display, a D-Bus daemon, an optional watcher where
// tray items register and, on demand, a quote server, a tray, a notification service and the
// program itself. The constructor brings up display and bus; the state is shared through Impl, and
// failures leave their reason in its error text. Tests see the program from outside, by D-Bus
// calls to its tray items and by helpers such as xdotool. Waits for replies and helpers run short
// event loops, because the watcher and the notification service live in this same process and must
// go on answering.
const char* const kItemInterface = "org.kde.StatusNotifierItem";

// Event loops and QtDBus need an application object, so this makes one unless the test binary
// already has it. argc and argv are static because QCoreApplication keeps referring to them, and
// the object is never deleted, so it outlives the sessions.
void EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "quotelark-e2e";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

// Holds up the caller for the duration while events are still handled, such as D-Bus calls to the
// watcher. A plain sleep would leave those calls unanswered.
void RunEventsFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// The policy lets clients own names and send messages freely, so the test's connection can take
// the watcher's name. With unix:dir the daemon makes up the socket's name in the folder itself,
// which is why StartBus has to read the address from its output.
QString BusConfig(const QString& folder) {
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir=%1</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n")
        .arg(folder);
}

// Reads the (iiay) pictures of an item; keeps the largest.
QImage LargestPicture(const QDBusArgument& argument) {
    QImage best;
    // The argument is a cursor that moves on with each read. The array is read to its end even
    // when pictures are passed over, as ToolTipText goes on to read the title behind it.
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        // The copy below reads width * height * 4 bytes, so a picture with fewer is passed over;
        // 22x22 needs 1936. The product is taken in qsizetype, as a large size from the item could
        // overflow an int.
        if (width <= 0 || height <= 0 || bytes.size() < qsizetype(width) * height * 4) continue;
        // Of two pictures with the same area the first one stays.
        if (!best.isNull() && best.width() * best.height() >= width * height) continue;
        QImage image(width, height, QImage::Format_ARGB32);
        // Each pixel is A, R, G, B in network byte order.
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                // In a picture 22 wide, pixel (3, 2) starts at byte (2 * 22 + 3) * 4 = 188. Its
                // four bytes read as one big-endian number give 0xAARRGGBB, the layout of QRgb,
                // whatever the machine's own byte order.
                line[x] = qFromBigEndian<quint32>(bytes.constData() + (y * width + x) * 4);
            }
        }
        best = image;
    }
    argument.endArray();
    return best;
}

// Lets the system choose a port by listening on port 0, and gives it back when probe goes out of
// scope. StartProgram uses the number for addresses behind which the session runs no server. 0
// means that listening failed.
int FreeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

}  // namespace

// State of one session. Members are destroyed in reverse order, so the temporary folder, declared
// first, is removed last, after the processes that keep files in it.
struct DesktopSession::Impl {
    QTemporaryDir root;
    QProcess xserver;
    QProcess bus;
    QProcess server;
    QProcess program;
    QProcess tray;
    // Output and error text of the program in one stream, gathered by the readyRead handler and by
    // ProgramOutput. A later start of the program appends to it.
    QByteArray programOutput;
    QString display;
    QString busAddress;
    QString connectionName;
    std::unique_ptr<QDBusConnection> connection;
    std::unique_ptr<StatusNotifierWatcher> watcher;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<MenuSignals> menuSignals;
    QString error;
    QString programFolder;
    int serverPort = 0;
    bool ready = false;

    // Folder of the built program and quote server. It is empty when the variable is not set,
    // which StartProgram reports as an error.
    QString BinFolder() const { return qEnvironmentVariable("QUOTELARK_BIN_DIR"); }

    // Gathers output until the first line end, as a line may arrive in several pieces. Gives up
    // after 60 seconds, or when a wait brings nothing and the process has ended; an empty line
    // counts as failure too. Whatever came behind the line in the same read is dropped.
    bool ReadFirstLine(QProcess& process, QString& line) {
        QElapsedTimer clock;
        clock.start();
        QByteArray seen;
        while (clock.elapsed() < 60000) {  // returns at the line; long only for a loaded machine
            if (!process.waitForReadyRead(500) && process.state() == QProcess::NotRunning) break;
            seen += process.readAllStandardOutput();
            const auto end = seen.indexOf('\n');
            if (end >= 0) {
                line = QString::fromUtf8(seen.left(end)).trimmed();
                return !line.isEmpty();
            }
        }
        return false;
    }

    // With -displayfd Xvfb picks a free display number itself, so sessions running side by side do
    // not collide, and writes it to descriptor 1 once it is ready for clients. The line is thus
    // also the signal to go on: 99 becomes the display :99.
    bool StartXServer() {
        xserver.setProcessChannelMode(QProcess::SeparateChannels);
        // Without -noreset the server would start over whenever its last client leaves, which can
        // happen between two short-lived helpers.
        xserver.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                               "-noreset"});
        QString number;
        if (!xserver.waitForStarted(10000) || !ReadFirstLine(xserver, number)) {
            error = "Xvfb did not start: " + QString::fromUtf8(xserver.readAllStandardError());
            return false;
        }
        display = ":" + number;
        return true;
    }

    // Writes the configuration, starts the daemon, connects the test to it and publishes the
    // watcher if asked. This is done before a program can start, so that the program finds the
    // watcher when it looks for one.
    bool StartBus(bool withWatcher) {
        const QString folder = root.filePath("bus");
        QDir().mkpath(folder);
        QFile config(root.filePath("bus.conf"));
        if (!config.open(QIODevice::WriteOnly) || config.write(BusConfig(folder).toUtf8()) < 0) {
            error = "cannot write the bus configuration";
            return false;
        }
        // Closing writes out QFile's buffer; the daemon must not read a file that is still
        // incomplete.
        config.close();
        // With --nofork the daemon stays a child of this process, so that Stop can end it and its
        // output can be read.
        bus.start("dbus-daemon",
                  {"--config-file=" + config.fileName(), "--print-address=1", "--nofork"});
        if (!bus.waitForStarted(10000) || !ReadFirstLine(bus, busAddress)) {
            error = "dbus-daemon did not start: " + QString::fromUtf8(bus.readAllStandardError());
            return false;
        }
        // QtDBus keeps connections by name for the whole process, so sessions need names of their
        // own: quotelark-e2e-1, then quotelark-e2e-2 and so on.
        static std::atomic<int> sessions{0};
        connectionName = QStringLiteral("quotelark-e2e-%1").arg(++sessions);
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(busAddress, connectionName));
        if (!connection->isConnected()) {
            error = "cannot connect to the private bus: " + connection->lastError().message();
            return false;
        }
        // This counts as success: the bus works, but nobody on it takes tray items, and the
        // methods that read items give empty values.
        if (!withWatcher) return true;
        watcher = std::make_unique<StatusNotifierWatcher>(*connection);
        if (!watcher->Publish()) {
            error = "cannot publish the watcher: " + connection->lastError().message();
            return false;
        }
        return true;
    }

    // Starts from the test's own environment, points display and bus to the private ones and takes
    // out what describes the user's desktop. With WAYLAND_DISPLAY or a platform theme left in, the
    // program could open on the real desktop or act as it does there. The program, the tray and
    // the helpers all get this base.
    QProcessEnvironment HelperEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        env.remove("WAYLAND_DISPLAY");
        env.remove("XDG_SESSION_TYPE");
        env.remove("XAUTHORITY");
        env.remove("XDG_CURRENT_DESKTOP");
        env.remove("QT_QPA_PLATFORMTHEME");
        env.insert("QT_QPA_PLATFORM", "xcb");
        return env;
    }

    // Runs a helper on the private display while the test's events keep running.
    bool RunHelper(const QString& program, const QStringList& arguments, QByteArray* output) {
        QProcess helper;
        helper.setProcessEnvironment(HelperEnvironment());
        helper.start(program, arguments);
        if (!helper.waitForStarted(10000)) {
            error = program + " did not start: " + helper.errorString();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        // Runs events instead of waiting in waitForFinished: a key press sent by the helper can
        // make the program call the watcher or the notification service in this process before the
        // helper has ended.
        while (helper.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
            RunEventsFor(std::chrono::milliseconds(10));
        }
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished(2000);
            error = program + " did not finish";
            return false;
        }
        // Handed over before the exit code is looked at, so the caller has the text of a failed
        // helper as well. A null pointer means that the caller does not want it.
        if (output != nullptr) *output = helper.readAllStandardOutput();
        if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
            error = program + " failed: " + QString::fromUtf8(helper.readAllStandardError());
            return false;
        }
        return true;
    }

    // trayer's panel window, the parent of its icons' sockets; "" while it does not show.
    QString TrayPanel() {
        QByteArray found;
        // The search takes a regular expression; its anchors keep out windows whose name merely
        // contains the word.
        if (!RunHelper("xdotool", {"search", "--onlyvisible", "--classname", "^panel$"}, &found))
            return {};  // xdotool ends with 1 when nothing matches
        return QString::fromUtf8(found).section('\n', 0, 0).trimmed();
    }

    // Asks an item for one property through the standard Properties interface. A wrong index gives
    // an empty message, whose type is not ReplyMessage, so callers need to check only the reply
    // and not the index.
    QDBusMessage GetProperty(int index, const char* name) {
        const auto& items = watcher->Items();
        if (index < 0 || index >= int(items.size())) return {};
        // A copy, because Call runs events, and items may come or go during them.
        const TrayItem item = items[std::size_t(index)];
        QDBusMessage call = QDBusMessage::createMethodCall(
            item.service, item.path, "org.freedesktop.DBus.Properties", "Get");
        call << QString(kItemInterface) << QString(name);
        return Call(call);
    }

    // The value of an item's property; an invalid value when it cannot be read.
    QVariant PropertyValue(int index, const char* name) {
        const QDBusMessage reply = GetProperty(index, name);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        // Get answers with the value wrapped in a variant, which is taken off here; a value such
        // as a path or structure still has to be converted by the caller.
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    // A method call of the item's menu; an empty message when it has none.
    QDBusMessage CallMenu(int index, const char* method, const QVariantList& arguments) {
        const auto& items = watcher->Items();
        if (index < 0 || index >= int(items.size())) return {};
        // The service is noted first, because reading the Menu property runs events in which the
        // list of items may change.
        const QString service = items[std::size_t(index)].service;
        const QString menu = PropertyValue(index, "Menu").value<QDBusObjectPath>().path();
        // An item without a menu on the bus may give this path instead of leaving the property
        // empty.
        if (menu.isEmpty() || menu == "/NO_DBUSMENU") return {};
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, menu, "com.canonical.dbusmenu", method);
        call.setArguments(arguments);
        return Call(call);
    }

    // Waiting inside QtDBus's own blocking call was seen to miss the reply now and then and
    // hang past its time-out. Wait here instead, in short slices, for at most five seconds;
    // an unanswered call reads as no answer, and the caller asks again.
    QDBusMessage Call(const QDBusMessage& call) {
        // The five seconds stand here twice: QtDBus gives up the call after them, and the loop
        // below ends by then even if neither reply nor time-out has reached this thread.
        QDBusPendingCall pending = connection->asyncCall(call, 5000);
        QElapsedTimer waited;
        waited.start();
        while (!pending.isFinished() && waited.elapsed() < 5000) {
            QEventLoop slice;
            QTimer::singleShot(5, &slice, &QEventLoop::quit);
            slice.exec();
        }
        if (!pending.isFinished()) return {};
        return pending.reply();
    }

    // Sends a call such as Activate or ContextMenu with a point on the screen and returns at once.
    // True says that the message was queued for sending, not that the item has acted on it.
    bool CallItem(int index, const char* method, int x, int y) {
        const auto& items = watcher->Items();
        if (index < 0 || index >= int(items.size())) return false;
        const TrayItem item = items[std::size_t(index)];
        QDBusMessage call =
            QDBusMessage::createMethodCall(item.service, item.path, kItemInterface, method);
        call << x << y;
        // The program answers only when the menu it opens has closed: never wait for it.
        call.setAutoStartService(false);
        return connection->send(call);
    }

    // The counterpart of CallItem for tests of the answer itself: true needs a proper reply within
    // the time. An error reply gives false, and so does silence.
    bool CallItemAnswered(int index, const char* method, int x, int y,
                          std::chrono::milliseconds within) {
        const auto& items = watcher->Items();
        if (index < 0 || index >= int(items.size())) return false;
        const TrayItem item = items[std::size_t(index)];
        QDBusMessage call =
            QDBusMessage::createMethodCall(item.service, item.path, kItemInterface, method);
        call << x << y;
        // Without auto-start the bus answers a call to a vanished service with an error instead of
        // trying to launch it.
        call.setAutoStartService(false);
        // Waited for in short slices, as in GetProperty.
        QDBusPendingCall pending = connection->asyncCall(call, int(within.count()));
        QElapsedTimer waited;
        waited.start();
        while (!pending.isFinished() && waited.elapsed() < within.count()) {
            QEventLoop slice;
            QTimer::singleShot(5, &slice, &QEventLoop::quit);
            slice.exec();
        }
        // The clock is read again because the last slice can run past the limit: with 100 ms
        // allowed, a reply found at 103 ms counts as too late.
        return pending.isFinished() && waited.elapsed() <= within.count() &&
               pending.reply().type() == QDBusMessage::ReplyMessage;
    }

    static void Pump() { RunEventsFor(std::chrono::milliseconds(200)); }

    // Asks the process to end and kills it if that takes longer than three seconds. A process that
    // is not running is left alone, so this may be called twice or before a start.
    static void Stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

// A failure does not throw: Ready stays false and Error gives the reason, so a test has to check
// Ready first. The bus is started only when the display is up.
DesktopSession::DesktopSession(const SessionOptions& options) : d(std::make_unique<Impl>()) {
    EnsureApplication();
    if (!d->root.isValid()) {
        d->error = "no temporary folder";
        return;
    }
    d->ready = d->StartXServer() && d->StartBus(options.withWatcher);
}

// The order matters. The program stops first, while display and bus still stand, so that it can
// end in its usual way. The D-Bus objects go before the connection they were made with, and bus
// and display come last.
DesktopSession::~DesktopSession() {
    Impl::Stop(d->program);
    Impl::Stop(d->server);
    Impl::Stop(d->tray);
    d->watcher.reset();
    d->notifications.reset();
    d->menuSignals.reset();
    if (d->connection) {
        d->connection.reset();
        // QtDBus holds the connection in its own table as well, so dropping the pointer does not
        // close it; this call by name does.
        QDBusConnection::disconnectFromBus(d->connectionName);
    }
    Impl::Stop(d->bus);
    Impl::Stop(d->xserver);
}

bool DesktopSession::Ready() const { return d->ready; }
QString DesktopSession::Error() const { return d->error; }
QString DesktopSession::Display() const { return d->display; }
QString DesktopSession::BusAddress() const { return d->busAddress; }

bool DesktopSession::QuoteServerAvailable() const {
    return QFileInfo(d->BinFolder() + "/quotelark-quoteserver").isExecutable();
}

// The extra arguments follow the port 0, so a caller can name another port behind it, as the alert
// test does to bring up a new server where the old one was.
bool DesktopSession::StartQuoteServer(const QStringList& extraArguments) {
    if (!QuoteServerAvailable()) {
        d->error = "no quote server in " + d->BinFolder();
        return false;
    }
    // Port 0: the server picks a free port and names it on its first line.
    d->server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    d->server.start(d->BinFolder() + "/quotelark-quoteserver",
                    QStringList{"--port", "0"} + extraArguments);
    QString firstLine;
    if (!d->server.waitForStarted(10000) || !d->ReadFirstLine(d->server, firstLine)) {
        d->error = "the quote server did not start";
        Impl::Stop(d->server);
        return false;
    }
    bool number = false;
    const int port = firstLine.toInt(&number);
    // The first line has to be a whole number from 1 to 65535. Otherwise the process is stopped
    // again, so that a failed start leaves no server running.
    if (!number || port <= 0 || port > 65535) {
        d->error = "the quote server named no port: " + firstLine;
        Impl::Stop(d->server);
        return false;
    }
    d->serverPort = port;
    return true;
}

// Gives 0 once the server has ended, although serverPort keeps the old number. QuoteServerAddress
// turns that 0 into an empty text, by which StartProgram sees that no server runs.
int DesktopSession::QuoteServerPort() const {
    return d->server.state() == QProcess::NotRunning ? 0 : d->serverPort;
}

void DesktopSession::StopQuoteServer() { Impl::Stop(d->server); }

// Starts trayer, which takes icons of the XEmbed kind, and returns when its panel is visible, so
// that a program started afterwards finds the tray. While it already runs, a second call does
// nothing and returns true.
bool DesktopSession::StartXEmbedTray() {
    if (!d->ready) return false;
    if (d->tray.state() != QProcess::NotRunning) return true;
    d->tray.setProcessEnvironment(d->HelperEnvironment());
    d->tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Nothing here reads this output, so it is thrown away instead of piling up in QProcess's
    // buffer.
    d->tray.setStandardOutputFile(QProcess::nullDevice());
    d->tray.start("trayer",
                  {"--edge", "top", "--align", "left", "--widthtype", "request", "--height", "32",
                   "--SetDockType", "false", "--SetPartialStrut", "false"});
    if (!d->tray.waitForStarted(10000)) {
        d->error = "trayer did not start: " + d->tray.errorString();
        return false;
    }
    // Its panel window (instance "panel") shows once the tray holds the system tray selection.
    if (!WaitFor(
            [&] { return d->tray.state() != QProcess::NotRunning && !d->TrayPanel().isEmpty(); })) {
        d->error = "trayer's panel did not show";
        return false;
    }
    return true;
}

// Reads the tree of windows below the panel and keeps the lines with a class, which leaves out the
// sockets. The icons come back from left to right; the list is empty while the tray or its panel
// is missing.
std::vector<EmbeddedIcon> DesktopSession::EmbeddedIcons() {
    const QString panelWindow =
        d->ready && d->tray.state() != QProcess::NotRunning ? d->TrayPanel() : QString();
    QByteArray tree;
    if (panelWindow.isEmpty() || !d->RunHelper("xwininfo", {"-tree", "-id", panelWindow}, &tree))
        return {};
    // The panel holds one socket window per icon (without a class), and each socket the
    // client's icon window, which has one:
    //      0x400020 "quotelark": ("quotelark" "quotelark")  22x30+0+0  +1+1
    static const QRegularExpression line(
        R"re(^\s+(0x[0-9a-f]+) .*\("[^"]*" "([^"]+)"\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+)\s*$)re");
    std::vector<EmbeddedIcon> icons;
    for (const QString& text : QString::fromUtf8(tree).split('\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch()) continue;
        // The captures are id, class, width, height, x and y. The position is the last pair of the
        // line, relative to the screen, not the one joined to the size, which is relative to the
        // parent. The sample above gives x 1, y 1, width 22 and height 30.
        icons.push_back({match.captured(1), match.captured(2),
                         QRect(match.captured(5).toInt(), match.captured(6).toInt(),
                               match.captured(3).toInt(), match.captured(4).toInt())});
    }
    std::sort(icons.begin(), icons.end(), [](const EmbeddedIcon& a, const EmbeddedIcon& b) {
        return a.geometry.x() < b.geometry.x();
    });
    return icons;
}

// The service is kept only after it has been published, so a failed start can be tried again. A
// second call keeps the running one along with what it has recorded.
bool DesktopSession::StartNotificationService() {
    if (!d->ready) return false;
    if (d->notifications) return true;
    auto service = std::make_unique<NotificationService>(*d->connection);
    if (!service->Publish()) {
        d->error =
            "cannot publish the notification service: " + d->connection->lastError().message();
        return false;
    }
    d->notifications = std::move(service);
    return true;
}

// An empty list can mean that no notification came or that the service was never started.
std::vector<Notification> DesktopSession::Notifications() {
    return d->notifications ? d->notifications->Received() : std::vector<Notification>{};
}

QString DesktopSession::QuoteServerAddress() const {
    const int port = QuoteServerPort();
    return port == 0 ? QString() : QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Copies the built files into the session's folder, writes share list and settings, sets up the
// environment and starts the program from the copy, so that files it keeps next to itself stay out
// of the build folder. True means that the process has started, not that its icon is there; wait
// for that with WaitFor.
bool DesktopSession::StartProgram(const ProgramOptions& options) {
    if (!d->ready) return false;
    const QDir bin(d->BinFolder());
    if (d->BinFolder().isEmpty() || !bin.exists()) {
        d->error = "no program folder in QUOTELARK_BIN_DIR (" + d->BinFolder() + ")";
        return false;
    }
    d->programFolder = d->root.filePath("program") + "/";
    QDir().mkpath(d->programFolder);
    for (const QFileInfo& file : bin.entryInfoList(QDir::Files)) {
        // Data files in the build folder are left behind, or their shares and settings would
        // decide what the test sees.
        if (file.fileName() == "quotelark.dat" || file.fileName() == "quotelark.ini") continue;
        // Unless the test asks for the gateway, the program's folder holds no quote server.
        if (file.fileName() == "quotelark-quoteserver" && !options.withGateway) continue;
        // QFile::copy does not overwrite, so the copy of an earlier start has to go first.
        QFile::remove(d->programFolder + file.fileName());
        if (!QFile::copy(file.filePath(), d->programFolder + file.fileName())) {
            d->error = "cannot copy " + file.filePath();
            return false;
        }
    }
    // The user folder lies below the XDG_DATA_HOME set further down, so the program can find its
    // data there without being told.
    const QString dataFolder = options.dataInUserFolder ? UserDataFolder() : d->programFolder;
    QDir().mkpath(dataFolder);
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dataFolder + name);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) >= 0;
    };
    // Removed even when nothing is written after it, so that a start with writeShareList off does
    // not find the list of an earlier start.
    QFile::remove(dataFolder + "quotelark.dat");
    if (options.writeShareList && !write("quotelark.dat", options.shareList)) {
        d->error = "cannot write quotelark.dat";
        return false;
    }
    QByteArray settings = options.settings;
    // Without settings of its own a test gets the running quote server. When none runs, the
    // addresses lead to a port just given back, so requests fail on this machine instead of going
    // out.
    if (settings.isEmpty()) {
        QString server = QuoteServerAddress();
        if (server.isEmpty()) {
            server = QStringLiteral("http://127.0.0.1:%1").arg(FreeLoopbackPort());
        }
        QString site = server;
        site.remove("http://");
        settings = QStringLiteral(
                       "[Addresses]\nQuoteServerAddress=%1\nChartServerAddress=%1\n"
                       "UpdateSiteAddress=%2\n")
                       .arg(server, site)
                       .toUtf8();
    }
    QFile::remove(dataFolder + "quotelark.ini");
    if (options.writeSettings && !write("quotelark.ini", settings)) {
        d->error = "cannot write quotelark.ini";
        return false;
    }

    QProcessEnvironment env = d->HelperEnvironment();
    for (const char* folder : {"home", "runtime", "config", "data", "cache", "tmp"}) {
        QDir().mkpath(d->root.filePath(folder));
    }
    // The XDG rules want the runtime folder open to its owner alone, and libraries may complain
    // about or refuse one with wider rights.
    QFile::setPermissions(d->root.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("HOME", d->root.filePath("home"));
    env.insert("XDG_RUNTIME_DIR", d->root.filePath("runtime"));
    env.insert("XDG_CONFIG_HOME", d->root.filePath("config"));
    env.insert("XDG_DATA_HOME", d->root.filePath("data"));
    env.insert("XDG_CACHE_HOME", d->root.filePath("cache"));
    env.insert("TMPDIR", d->root.filePath("tmp"));
    // These base addresses lead to a local port where the session runs no server, which keeps
    // tests from depending on the outside. options.environment is applied after them, so a test
    // can still set its own.
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(FreeLoopbackPort());
    for (const char* name :
         {"QUOTELARK_YAHOO_BASE", "QUOTELARK_COOKIE_BASE", "QUOTELARK_NASDAQ_BASE"}) {
        env.insert(name, nowhere);
    }
    for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it) {
        env.insert(it.key(), it.value());
    }
    d->program.setProcessEnvironment(env);
    d->program.setWorkingDirectory(d->programFolder);
    d->program.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&d->program, &QProcess::readyRead, &d->program,
                     [this] { d->programOutput += d->program.readAll(); });
    // A bare name means a file in the copied folder; an absolute path runs another executable with
    // the same working folder, data and environment.
    const QString executable = QDir::isAbsolutePath(options.executable)
                                   ? options.executable
                                   : d->programFolder + options.executable;
    d->program.start(executable, options.arguments);
    if (!d->program.waitForStarted(10000)) {
        d->error = "the program did not start: " + d->program.errorString();
        return false;
    }
    return true;
}

QString DesktopSession::ProgramFolder() const { return d->programFolder; }

QString DesktopSession::UserDataFolder() const { return d->root.filePath("data") + "/quotelark/"; }

QString DesktopSession::RuntimeFolder() const { return d->root.filePath("runtime") + "/"; }

bool DesktopSession::ProgramRunning() const { return d->program.state() != QProcess::NotRunning; }

qint64 DesktopSession::ProgramProcessId() const { return d->program.processId(); }

// -1 covers both a program that is still running and one ended by a signal; ProgramRunning and
// ProgramCrashed tell the two apart.
int DesktopSession::ProgramExitCode() const {
    if (ProgramRunning() || d->program.exitStatus() != QProcess::NormalExit) return -1;
    return d->program.exitCode();
}

bool DesktopSession::ProgramCrashed() const {
    return !ProgramRunning() && d->program.exitStatus() == QProcess::CrashExit;
}

// The readyRead handler runs only while events do, so this also fetches what is still waiting.
QByteArray DesktopSession::ProgramOutput() {
    d->programOutput += d->program.readAll();
    return d->programOutput;
}

// If the signal itself ends the program, ProgramCrashed is true afterwards, as QProcess counts an
// end by signal as a crash.
void DesktopSession::StopProgram() { Impl::Stop(d->program); }

std::vector<TrayItem> DesktopSession::Items() {
    return d->watcher ? d->watcher->Items() : std::vector<TrayItem>{};
}

int DesktopSession::ItemCount() { return int(Items().size()); }

QString DesktopSession::Tip(int index) { return ToolTipText(index, false); }

QString DesktopSession::Subtitle(int index) { return ToolTipText(index, true); }

// The tool tip is a structure of icon name, pictures, title and text, which can be read only in
// this order. Tip takes the title and Subtitle the text.
QString DesktopSession::ToolTipText(int index, bool subtitle) {
    if (!d->watcher) return {};
    const QDBusMessage reply = d->GetProperty(index, "ToolTip");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QDBusArgument tip =
        reply.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusArgument>();
    QString iconName;
    QString title;
    QString text;
    tip.beginStructure();
    tip >> iconName;
    // Called just to move past the pictures; without it the title would be read from the wrong
    // place.
    LargestPicture(tip);
    tip >> title >> text;
    tip.endStructure();
    return subtitle ? text : title;
}

QImage DesktopSession::Picture(int index) {
    if (!d->watcher) return {};
    const QDBusMessage reply = d->GetProperty(index, "IconPixmap");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return LargestPicture(
        reply.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusArgument>());
}

QString DesktopSession::Status(int index) {
    return d->watcher ? d->PropertyValue(index, "Status").toString() : QString();
}

bool DesktopSession::ContextMenu(int index, int x, int y) {
    return d->watcher && d->CallItem(index, "ContextMenu", x, y);
}

bool DesktopSession::Activate(int index, int x, int y) {
    return d->watcher && d->CallItem(index, "Activate", x, y);
}

// An item does not answer while its menu is open, so this watches the screen instead: a window
// that was not there before counts as the menu. The list has to be taken before the call, or a
// menu that opens quickly would already be in it.
bool DesktopSession::OpenMenu(int index, int x, int y, std::chrono::milliseconds within) {
    const QStringList windows = VisibleWindows();
    if (!ContextMenu(index, x, y)) return false;
    return WaitFor(
        [&] {
            for (const QString& window : VisibleWindows())
                if (!windows.contains(window)) return true;
            return false;
        },
        within);
}

bool DesktopSession::ContextMenuAnswered(int index, int x, int y,
                                         std::chrono::milliseconds within) {
    return d->watcher && d->CallItemAnswered(index, "ContextMenu", x, y, within);
}

QString DesktopSession::Label(int index) {
    return d->watcher ? d->PropertyValue(index, "XAyatanaLabel").toString() : QString();
}

QString DesktopSession::ItemId(int index) {
    return d->watcher ? d->PropertyValue(index, "Id").toString() : QString();
}

// Acts as a tray that goes away and comes back. Object and name leave the bus, events run for 200
// ms so that the program can notice, and a new watcher takes the name. What the old one had
// recorded goes with it, so indexes noted before the restart no longer hold.
bool DesktopSession::RestartWatcher() {
    if (!d->ready || !d->watcher) return false;
    d->watcher.reset();  // its object leaves the bus with it
    d->connection->unregisterService("org.kde.StatusNotifierWatcher");
    d->Pump();
    d->watcher = std::make_unique<StatusNotifierWatcher>(*d->connection);
    if (!d->watcher->Publish()) {
        d->error = "cannot publish the watcher again: " + d->connection->lastError().message();
        return false;
    }
    return true;
}

bool DesktopSession::DropItem(int index) {
    return d->ready && d->watcher && d->watcher->DropItem(index);
}

QString DesktopSession::MenuPath(int index) {
    return d->watcher ? d->PropertyValue(index, "Menu").value<QDBusObjectPath>().path() : QString();
}

// Reads the menu as the item exports it over D-Bus, not as it is drawn, so it need not be open.
// The result is empty when the item, its menu or the reply is missing.
std::vector<MenuEntry> DesktopSession::Menu(int index) {
    if (!d->watcher) return {};
    // GetLayout(parent 0, every level, every property) -> (revision, (id, properties, children))
    const QDBusMessage reply = d->CallMenu(index, "GetLayout", {0, -1, QStringList()});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return {};
    const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
    std::vector<MenuEntry> entries;
    int rootId = -1;
    QVariantMap rootProperties;
    root.beginStructure();
    root >> rootId >> rootProperties;
    root.beginArray();
    while (!root.atEnd()) {
        // Children are wrapped in variants one by one, so each needs a QDBusArgument of its own to
        // be read.
        QDBusVariant child;
        root >> child;
        const QDBusArgument item = child.variant().value<QDBusArgument>();
        MenuEntry entry;
        QVariantMap properties;
        item.beginStructure();
        item >> entry.id >> properties;
        item.endStructure();  // the entries have no children of their own
        // The menu protocol leaves out properties that have their default value. An entry that
        // sends nothing but a label is therefore a standard one, enabled and visible.
        entry.type = properties.value("type", "standard").toString();
        entry.label = properties.value("label").toString();
        entry.enabled = properties.value("enabled", true).toBool();
        entry.visible = properties.value("visible", true).toBool();
        entries.push_back(entry);
    }
    root.endArray();
    root.endStructure();
    return entries;
}

// Sends the notice that a tray gives before it shows a menu. True means that the item replied,
// whatever it said about a need to update.
bool DesktopSession::MenuAboutToShow(int index) {
    return d->watcher &&
           d->CallMenu(index, "AboutToShow", {0}).type() == QDBusMessage::ReplyMessage;
}

bool DesktopSession::MenuClicked(int index, int id) {
    QString error;
    return MenuClicked(index, id, error);
}

// The types have to match the protocol's Event call: id, event name, a variant with data, and an
// unsigned time stamp, hence 0u. The error name is empty after success but also when no answer
// came, so the return value decides.
bool DesktopSession::MenuClicked(int index, int id, QString& error) {
    const QVariantList arguments = {id, QString("clicked"),
                                    QVariant::fromValue(QDBusVariant(QVariant(0))), 0u};
    if (!d->watcher) return false;
    const QDBusMessage reply = d->CallMenu(index, "Event", arguments);
    error = reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString DesktopSession::Introspect(int index, const QString& path) {
    const std::vector<TrayItem> items = Items();
    if (index < 0 || index >= int(items.size())) return {};
    const QDBusMessage reply = d->Call(
        QDBusMessage::createMethodCall(items[std::size_t(index)].service, path,
                                       "org.freedesktop.DBus.Introspectable", "Introspect"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst().toString();
}

// Starts listening at the first call and keeps the recorder for the session. Signals sent earlier
// are not in it, so call this before the step to be watched. When listening fails, the recorder is
// still returned and the reason is in Error.
MenuSignals* DesktopSession::Signals() {
    if (!d->ready) return nullptr;
    if (!d->menuSignals) {
        d->menuSignals = std::make_unique<MenuSignals>(*d->connection);
        if (!d->menuSignals->Listen()) d->error = "cannot listen to the items' signals";
    }
    return d->menuSignals.get();
}

QStringList DesktopSession::LabelSignals() {
    MenuSignals* recorder = Signals();
    return recorder ? recorder->Labels() : QStringList();
}

// Sums up each recorded menu change as one number: 1 when all its entries became enabled, 0 when
// all became disabled, and -1 when they differ or the change carries no enabled state. Two entries
// true and true give 1, true and false give -1.
std::vector<int> DesktopSession::MenuEnabledSignals() {
    if (!Signals()) return {};
    std::vector<int> states;
    for (const MenuChange& change : d->menuSignals->Changes()) {
        if (change.enabled.empty()) {
            states.push_back(-1);
            continue;
        }
        const bool first = change.enabled.front().second;
        const bool same = std::all_of(change.enabled.begin(), change.enabled.end(),
                                      [&](const auto& entry) { return entry.second == first; });
        states.push_back(same ? (first ? 1 : 0) : -1);
    }
    return states;
}

// Keys are given by their X names, such as Down and Return. They go to whichever window has the
// keyboard at that moment, so open the menu or dialog first.
bool DesktopSession::PressKeys(const QStringList& keys) {
    return d->ready &&
           d->RunHelper("xdotool", QStringList{"key", "--delay", "100"} + keys, nullptr);
}

bool DesktopSession::MovePointer(int x, int y) {
    return d->ready &&
           d->RunHelper("xdotool", {"mousemove", QString::number(x), QString::number(y)}, nullptr);
}

bool DesktopSession::ClickButton(int button) {
    return d->ready && d->RunHelper("xdotool", {"click", QString::number(button)}, nullptr);
}

bool DesktopSession::CloseWindow(const QString& window) {
    return d->ready && d->RunHelper(QUOTELARK_E2E_WMCLOSE, {window}, nullptr);
}

bool DesktopSession::MoveWindow(const QString& window, int x, int y) {
    return d->ready &&
           d->RunHelper("xdotool", {"windowmove", window, QString::number(x), QString::number(y)},
                        nullptr);
}

QRect DesktopSession::WindowGeometry(const QString& window) {
    QByteArray output;
    if (!d->ready || !d->RunHelper("xdotool", {"getwindowgeometry", "--shell", window}, &output))
        return {};
    // Lines such as "X=100", "WIDTH=120".
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString& line : QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts)) {
        // A line X=100 splits into the name X and the value 100. Lines with other names are passed
        // over, and a value that does not appear stays 0.
        const QString name = line.section('=', 0, 0);
        const int value = line.section('=', 1).toInt();
        if (name == "X") x = value;
        if (name == "Y") y = value;
        if (name == "WIDTH") width = value;
        if (name == "HEIGHT") height = value;
    }
    return QRect(x, y, width, height);
}

// Gives window ids as xdotool prints them, in decimal, whereas EmbeddedIcons gives them as
// hexadecimal text such as 0x400020.
QStringList DesktopSession::VisibleWindows() {
    QByteArray output;
    if (!d->ready || !d->RunHelper("xdotool", {"search", "--onlyvisible", "--name", ""}, &output)) {
        // xdotool ends with 1 when nothing matches.
        return {};
    }
    return QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
}

QImage DesktopSession::Screenshot() {
    if (!d->ready) return {};
    const QString file = d->root.filePath("screen.png");
    // Removed first, so that the picture of an earlier call cannot be taken for a new one.
    QFile::remove(file);
    if (!d->RunHelper(QUOTELARK_E2E_GRAB, {file}, nullptr)) return {};
    return QImage(file);
}

// Tests the predicate before the first wait, so a condition that already holds costs no time, and
// again after each 20 ms of events. The clock is read only between two tests, so a predicate that
// asks the bus or runs a helper can stretch the wait beyond the time-out.
bool DesktopSession::WaitFor(const std::function<bool()>& predicate,
                             std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    while (!predicate()) {
        if (clock.elapsed() >= timeout.count()) return false;
        RunEventsFor(std::chrono::milliseconds(20));
    }
    return true;
}

// For a fixed wait where there is no condition to test, such as giving an unwanted notification
// the time to arrive.
void DesktopSession::Pump(std::chrono::milliseconds duration) { RunEventsFor(duration); }

}  // namespace quotelark::e2e
