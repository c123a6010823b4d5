// SPDX-License-Identifier: GPL-3.0-or-later
#include "splash/frmSplash.h"

#include <QMouseEvent>
#include <QPixmap>
#include <algorithm>

#include "common/Version.h"
#include "splash/SplashRules.h"
#include "widgets/FormLook.h"

namespace quotelark {

namespace {

// The label's text in the colour given, on the window's own background. A palette rather than
// a style sheet: two colours do not need the style-sheet machinery kept in memory.
void TextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAutoFillBackground(false);
}

}  // namespace

frmSplash::frmSplash(SplashServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    MakeBorderless(this);
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    setFixedSize(TwipsRect(this, 0, 0, 3255, 1530).size());
    Paint(this, QColor(255, 204, 153), Qt::black);

    Shape1 = new QFrame(this);
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setGeometry(TwipsRect(this, 15, 15, 3240, 1515));
    // The frame spans almost the whole window, so presses on the margins must fall through it to
    // the window, which handles the drag and the closing click.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);

    Image2 = new QLabel(this);
    Image2->setGeometry(TwipsRect(this, 15, 30, 3165, 1125));
    Image2->setScaledContents(true);
    QPixmap picture;
    // If the picture does not load, the label stays blank but still takes the click that closes
    // the window.
    if (picture.load(QString::fromLocal8Bit(services_.picturePath))) Image2->setPixmap(picture);
    new ClickFilter(Image2, [this] { CloseNow(); });

    Label1 = new QLabel(this);
    Label1->setGeometry(TwipsRect(this, 1815, 60, 1305, 420));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label1->setFont(FormFont(QStringLiteral("Tahoma"), 9));
    TextColour(Label1, QColor(128, 128, 128));
    new ClickFilter(Label1, {});

    Label3 = new QLabel(this);
    Label3->setGeometry(TwipsRect(this, 15, 1155, 3180, 345));
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label3->setFont(FormFont(QStringLiteral("Tahoma"), 11.25, true, true));
    TextColour(Label3, QColor(153, 102, 255));
    Label3->setCursor(Qt::PointingHandCursor);
    new ClickFilter(Label3, [this] { services_.shell.OpenAddress(services_.updateSiteAddress); });

    new DragHandle(this, this, services_.windows, HandOver::AtFirstMove);

    // Load: the message line, then the version label.
    Label3->setText(QString::fromLocal8Bit(services_.state.SplashText));
    Label3->repaint();
    QString version =
        QString::fromStdString(VersionText(kVersionMajor, kVersionMinor, kVersionComments));
    Label1->setText(version.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // A comments text wider than the label grows it to the left, keeping its right edge.
    QRect versionPlace = Label1->geometry();
    // At 96 dots per inch the label runs from 121 to 207: a text 100 wide moves its left to 107,
    // one 50 wide leaves it at 121, and one 300 wide stops at 0.
    versionPlace.setLeft(std::max(
        0, std::min(versionPlace.left(), versionPlace.right() - Label1->sizeHint().width())));
    Label1->setGeometry(versionPlace);
    CentreOnScreen(this, services_.windows);
}

void frmSplash::mousePressEvent(QMouseEvent* event) { event->accept(); }

void frmSplash::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        CloseNow();
}

void frmSplash::CloseNow() {
    // This can run inside a ClickFilter owned by one of the labels, so the window must outlive the
    // signal; the About window's listener uses deleteLater for that reason.
    hide();
    emit ClickedAway();
}

}  // namespace quotelark
