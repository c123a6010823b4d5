// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's suggestions in the real program against the simulated gateway: Settings from
// the published menu, "lar" typed into the share code box, the first suggestion chosen with the
// keys, Save; the list file then holds the chosen code and country.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "DesktopSession.h"

namespace quotelark::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kSettings = 4;  // the menu entry's id

// The gateway's own first answer for a text: the code and country a choice must fill in.
std::pair<QString, QString> FirstResult(const QString& server, const QString& text) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(server + "/search?q=" + text)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject first =
        QJsonDocument::fromJson(reply->readAll()).object()["results"].toArray().at(0).toObject();
    reply->deleteLater();
    return {first["code"].toString(), first["country"].toString()};
}

// White pixels in the band under the editor's share code box, where the suggestions open; the
// editor's own face there is grey.
int WhiteUnderTheShareBox(DesktopSession& session, const QRect& editor) {
    const QImage screen = session.Screenshot();
    int white = 0;
    for (int y = editor.top() + 74; y < editor.top() + 86; ++y)
        for (int x = editor.left() + 90; x < editor.left() + 380; ++x)
            if (screen.valid(x, y) && screen.pixel(x, y) == qRgb(255, 255, 255)) ++white;
    return white;
}

TEST(EditorSuggestions, TypedChosenAndSavedInTheListFile) {
    DesktopSession session;
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString();
    ASSERT_TRUE(session.QuoteServerAvailable());
    ASSERT_TRUE(session.StartQuoteServer()) << session.Error().toStdString();
    const auto [code, country] = FirstResult(session.QuoteServerAddress(), "lar");
    ASSERT_FALSE(code.isEmpty());

    ProgramOptions options;
    options.shareList = "ACME,0,0,30,US,1\r\n";
    ASSERT_TRUE(session.StartProgram(options)) << session.Error().toStdString();
    ASSERT_TRUE(session.WaitFor([&] { return session.ItemCount() == 1; }))
        << session.ProgramOutput().toStdString();
    // Loaded: the menu's entries are enabled once the load has ended.
    ASSERT_TRUE(session.WaitFor([&] {
        const std::vector<MenuEntry> menu = session.Menu(0);
        if (menu.empty()) return false;
        for (const MenuEntry& entry : menu)
            if (entry.type != "separator" && !entry.enabled) return false;
        return true;
    })) << session.ProgramOutput().toStdString();

    const QStringList before = session.VisibleWindows();
    ASSERT_TRUE(session.MenuClicked(0, kSettings));
    QString editorWindow;
    ASSERT_TRUE(session.WaitFor(
        [&] {
            for (const QString& window : session.VisibleWindows())
                if (!before.contains(window)) editorWindow = window;
            return !editorWindow.isEmpty();
        },
        10s));
    const QRect editor = session.WindowGeometry(editorWindow);
    ASSERT_FALSE(editor.isEmpty());
    ASSERT_EQ(WhiteUnderTheShareBox(session, editor), 0);

    ASSERT_TRUE(session.PressKeys({"l", "a", "r"}));
    ASSERT_TRUE(session.WaitFor([&] { return WhiteUnderTheShareBox(session, editor) > 500; }, 10s))
        << "no suggestions under the share code box";
    ASSERT_TRUE(session.PressKeys({"Down", "Return", "Return"}));  // choose, then Add

    // Save, at its place in the editor.
    ASSERT_TRUE(session.MovePointer(editor.left() + 154, editor.top() + 268));
    ASSERT_TRUE(session.ClickButton(1));
    const QString dataFile = session.ProgramFolder() + "quotelark.dat";
    const QString expected = code + ",,,30," + country + ",0";
    QByteArray saved;
    EXPECT_TRUE(session.WaitFor([&] {
        QFile file(dataFile);
        saved = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return saved.contains(expected.toUtf8());
    })) << saved.toStdString();
    EXPECT_TRUE(saved.startsWith("ACME,"));
}

}  // namespace
}  // namespace quotelark::e2e
