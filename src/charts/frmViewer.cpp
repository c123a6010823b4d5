// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/frmViewer.h"

#include <QPixmap>

#include "charts/ChartDownload.h"
#include "widgets/FormLook.h"

namespace quotelark {

QPixmap LoadChartPicture(FileSystem& files, const std::string& path) {
    QPixmap picture;
    std::string error;
    if (auto bytes = files.ReadFile(path, error))
        picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                             static_cast<uint>(bytes->size()));
    return picture;
}

frmViewer::frmViewer(SharedState& state, FileSystem& files, const WindowTraits& windows,
                     const std::string& name, QWidget* parent)
    : QWidget(parent) {
    MakeBorderless(this);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (windows.placesWindows) {
        // Lying over the chart window, it leaves the pointer to the chart below.
        setWindowFlag(Qt::WindowTransparentForInput);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Where the system places the windows it may put the viewer over the chart window, and
    // the viewer takes the pointer: the chart window watches the pointer entering and leaving
    // it. (Through XWayland a viewer that let the pointer through would never be left: when
    // the pointer goes from it straight to another program's window, XWayland looks for the
    // pointer's window under the viewer, finds the chart still there, and tells nobody.)
    setWindowTitle(QStringLiteral("Quotelark"));
    setAccessibleName(QString::fromLocal8Bit(name));
    setFixedSize(TwipsRect(this, 0, 0, 6675, 4770).size());
    Paint(this, QColor(224, 224, 224), Qt::black);

    Label1 = new QLabel(this);
    Label1->setGeometry(TwipsRect(this, 0, 0, 6630, 450));
    Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setFont(FormFont(QStringLiteral("Tahoma"), 11.25, true));
    Paint(Label1, QColor(192, 192, 255), palette().color(QPalette::WindowText));

    Image1 = new QLabel(this);
    Image1->setGeometry(TwipsRect(this, 0, 435, 6630, 4275));
    Image1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Image1->setScaledContents(true);

    Label1->setText(QString::fromLocal8Bit("Quotelark " + state.ChartTitle));
    Image1->setPixmap(
        LoadChartPicture(files, ChartFilePath(state.TempFolder.AsText(), state.CurrentShare)));
    CentreOnScreen(this, windows);
}

}  // namespace quotelark
