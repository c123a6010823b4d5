// SPDX-License-Identifier: GPL-3.0-or-later
// Shows every window of the program with sample data on a real X display and saves a picture
// of each into the folder given as the first argument, so a person can look at them:
// chart.png, viewer.png, chart-month.png, chart-quarter.png, chart-year.png (the chart window and
// the viewer side by side, with a chart the quote gateway draws for each period), settings.png,
// suggestions.png (the settings editor suggesting shares for "lar"), splash.png and screen.png (the
// whole screen with the chart window slid in and the viewer open). Checks a few colours and ends
// with 0 when every picture was saved and looks as laid out.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "ChartGif.h"
#include "Fakes.h"
#include "charts/ChartWindowQt.h"
#include "settings/frmSettings.h"
#include "splash/frmSplash.h"

using namespace quotelark;

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "gallery: %s\n", what);
        ++failures;
    }
}

void Settle(int ms = 150) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Save(QWidget* window, const QDir& out, const char* name) {
    Settle();
    const QImage picture = window->grab().toImage();
    Check(picture.save(out.filePath(QString::fromLatin1(name))), name);
}

bool Near(QRgb pixel, QColor expected) {
    return std::abs(qRed(pixel) - expected.red()) < 8 &&
           std::abs(qGreen(pixel) - expected.green()) < 8 &&
           std::abs(qBlue(pixel) - expected.blue()) < 8;
}

// A made-up year of prices, drawn as a chart server would draw it.
std::string SampleChart() {
    QImage chart(370, 196, QImage::Format_RGB32);
    chart.fill(Qt::white);
    QPainter painter(&chart);
    painter.setPen(QColor(200, 200, 200));
    for (int y = 20; y < 180; y += 32) painter.drawLine(30, y, 360, y);
    painter.setPen(Qt::black);
    painter.drawRect(30, 10, 330, 170);
    painter.setPen(QPen(QColor(0, 80, 160), 2));
    QPolygon line;
    int price = 120;
    for (int x = 30, step = 0; x <= 360; x += 6, ++step) {
        price += ((step * 37) % 11) - 5;
        line << QPoint(x, 180 - price / 2 - 20);
    }
    painter.drawPolyline(line);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    chart.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A year and a fortnight of weekday closes up to Friday 2027-01-01, wandering around 150.
std::vector<quoteserver::DatedClose> SampleCloses() {
    std::vector<quoteserver::DatedClose> closes;
    double price = 131.0;
    for (int day = 20440; day <= 20819; ++day) {  // 2025-12-18 to 2027-01-01
        if ((day + 3) % 7 >= 5) continue;         // Saturday, Sunday
        price += ((day * 37) % 11 - 4.6) * 0.35;
        closes.push_back({day, std::round(price * 100) / 100});
    }
    return closes;
}

// The chart window (at its size on the screen) beside the viewer showing the same chart.
void SavePeriodPicture(frmChart* chart, const QDir& out, const char* name) {
    chart->SetPointerSource([] { return QPoint(-100, -100); });
    chart->HoverCheck();  // the viewer closes, to load the new chart when it opens again
    chart->ShowChart();
    const QPoint inside = chart->frameGeometry().topLeft() + chart->Image1->geometry().center();
    chart->SetPointerSource([inside] { return inside; });
    chart->HoverCheck();
    Settle();
    const QImage small = chart->grab().toImage();
    Check(chart->Viewer() != nullptr, name);
    if (chart->Viewer() == nullptr) return;
    const QImage big = chart->Viewer()->grab().toImage();
    QImage both(small.width() + 16 + big.width(), std::max(small.height(), big.height()),
                QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, small);
    painter.drawImage(small.width() + 16, 0, big);
    painter.end();
    Check(both.save(out.filePath(QString::fromLatin1(name))), name);
}

}  // namespace

// Answers every search, a moment later, with a few made-up shares.
class SampleSearch : public ShareSearch {
  public:
    void Find(const std::string&, Answer answer) override {
        QTimer::singleShot(10, [answer] {
            answer({{{"LARK", "GB", "Lark Instruments plc", "LSE"},
                     {"LARKW", "GB", "Larkwood Estates plc", "LSE"},
                     {"SKYL", "US", "Skylark Aviation Index Fund", "PCX"},
                     {"^LARK", "US", "Lark All-Share Index", "SIM"}}});
        });
    }
    void Cancel() override {}
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [splash picture]\n", argv[0]);
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("."));
    const std::string splashPicture = argc > 2 ? argv[2] : "";

    SharedState state;
    state.ChartPeriod = 3;
    state.ChartTitle = "Year Price Graph";
    fakes::FakeClock clock;
    clock.stepPerRead = 0.002;
    fakes::FakeFileSystem files;
    fakes::FakeTransfer transfer;
    fakes::FakeDialogs dialogs;
    fakes::FakeLocale locale;
    fakes::FakeShell shell;
    state.TempFolder = Untyped::Text(files.tempFolder);
    files.files[ChartFilePath(files.tempFolder, 0)] = SampleChart();
    ChartDownloader downloader(state, transfer, files, "http://127.0.0.1:9");
    const std::vector<ShareEntry> shares = ShareEntries({"VOD,120,180,30,GB,152.40"});

    // The chart window, slid in at the bottom right, and the viewer over it.
    ChartWindowQt chartWindow({state, clock, files, downloader,
                               [&]() -> const std::vector<ShareEntry>& { return shares; },
                               [] { return false; }});
    chartWindow.Show();
    frmChart* chart = chartWindow.Current();
    chart->Timer1.stop();
    Save(chart, out, "chart.png");
    const QImage chartPicture = chart->grab().toImage();
    Check(Near(chartPicture.pixel(chart->Label1->geometry().center() - QPoint(40, 0)),
               QColor(192, 192, 255)),
          "chart title bar colour");
    const QRect screen = chart->screen()->geometry();
    Check(chart->frameGeometry().right() == screen.right(), "chart window flush right");

    const QPoint inside = chart->frameGeometry().topLeft() + chart->Image1->geometry().center();
    chart->SetPointerSource([inside] { return inside; });
    chart->HoverCheck();
    Check(chart->Viewer() != nullptr, "viewer opens on hover");
    if (chart->Viewer()) Save(chart->Viewer(), out, "viewer.png");
    Settle(300);
    Check(chart->screen()->grabWindow(0).save(out.filePath(QStringLiteral("screen.png"))),
          "screen.png");

    // The charts the quote gateway draws, one per period.
    const std::vector<quoteserver::DatedClose> closes = SampleCloses();
    const char* const titles[] = {"Month Price Graph", "Quarterly Price Graph", "Year Price Graph"};
    const char* const names[] = {"chart-month.png", "chart-quarter.png", "chart-year.png"};
    for (int period = 1; period <= 3; ++period) {
        const std::vector<std::uint8_t> gif =
            quoteserver::DrawChartGif(quoteserver::ClosesForPeriod(closes, period), period);
        files.files[ChartFilePath(files.tempFolder, 0)] = std::string(gif.begin(), gif.end());
        state.ChartPeriod = static_cast<std::int16_t>(period);
        state.ChartTitle = titles[period - 1];
        SavePeriodPicture(chart, out, names[period - 1]);
    }
    chart->CloseChart();

    // The settings editor with a few shares.
    files.files["/data/quotelark.dat"] =
        "VOD,120,180,30,GB,152.40\r\nMSFT,,,15,US,0\r\nSIE,95.5,,60,DE,101.20\r\n\r\nBP,,400,30,GB,"
        "0\r\n";
    ShareListFile shareList(files, dialogs, "/data/quotelark.dat");
    {
        frmSettings editor({state, shareList, dialogs, locale, [] {}});
        editor.show();
        editor.lstshares->setCurrentRow(2);
        editor.txtShare->setText(QStringLiteral("BTC-USD"));
        Save(&editor, out, "settings.png");
        const QImage picture = editor.grab().toImage();
        Check(Near(picture.pixel(editor.Label5->geometry().topLeft() + QPoint(200, 8)),
                   QColor(192, 192, 255)),
              "settings title colour");
        Check(Near(picture.pixel(3, editor.height() - 3), QColor(224, 224, 224)),
              "settings background colour");
    }

    // The settings editor suggesting shares for what has been typed.
    {
        SampleSearch search;
        SettingsEditorServices services{state, shareList, dialogs, locale, [] {}};
        services.search = &search;
        frmSettings editor(services);
        editor.show();
        editor.activateWindow();
        editor.txtShare->setFocus();
        for (const char* key : {"l", "a", "r"}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                            QString::fromLatin1(key));
            QApplication::sendEvent(editor.txtShare, &press);
        }
        Settle(kSuggestionPauseMs + 300);
        Check(editor.suggestions->isVisible() && editor.suggestions->count() == 4,
              "suggestions shown");
        editor.suggestions->setCurrentRow(1);
        Save(&editor, out, "suggestions.png");
    }

    // The About window.
    state.SplashText = "Click Here for Updates";
    frmSplash splash({state, clock, shell, splashPicture, "127.0.0.1:8642"});
    splash.show();
    Save(&splash, out, "splash.png");
    const QImage splashPicture2 = splash.grab().toImage();
    Check(Near(splashPicture2.pixel(splash.width() / 2, splash.height() - 2),
               QColor(255, 204, 153)) ||
              Near(splashPicture2.pixel(splash.width() / 2, splash.height() - 3),
                   QColor(255, 204, 153)),
          "splash background colour");

    std::printf("gallery: pictures in %s\n", qPrintable(out.absolutePath()));
    return failures == 0 ? 0 : 1;
}
