// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/FormLook.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "common/DragRule.h"
#include "platform/qt/TaskbarButton.h"

namespace quotelark {

// Gives the program's windows their common look and mouse handling: sizes in twips turned into
// pixels, fonts, colours, placing, and two event filters. A twip is 1/1440 inch, so 96 dpi gives
// 15 twips to the pixel, which is also the fallback without a usable screen. ClickFilter and
// DragHandle install themselves on a widget and become its children, so Qt deletes them with it
// and callers need not keep the pointer. DragHandle keeps drag_ from one event to the next and
// lets DragFor choose the action.
double TwipsPerPixel(const QWidget* widget) {
    QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

// Rounds to the nearest pixel: at 120 dpi a pixel is 12 twips, so 1125 twips are 93.75 and become
// 94.
int TwipsToPixels(const QWidget* widget, double twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel(widget)));
}

// Each value is rounded by itself, so an edge can be a pixel off the rounded sum. At 120 dpi top
// 30 and height 1125 give 3 + 94 = 97, while 1155 twips alone give 96.
QRect TwipsRect(const QWidget* widget, int left, int top, int width, int height) {
    return {TwipsToPixels(widget, left), TwipsToPixels(widget, top), TwipsToPixels(widget, width),
            TwipsToPixels(widget, height)};
}

QFont FormFont(const QString& family, double pointSize, bool bold, bool italic) {
    QFont font(family);
    bool fixed = family.startsWith(QLatin1String("Courier"));
    // Qt tries the families in order, so the DejaVu font steps in where the wanted one is not
    // installed; the style hint guides the choice if both are absent.
    font.setFamilies(
        {family, fixed ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans")});
    font.setStyleHint(fixed ? QFont::TypeWriter : QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void Paint(QWidget* widget, const QColor& background, const QColor& text) {
    QPalette palette = widget->palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, background);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    widget->setPalette(palette);
    // Without this a plain child widget would not fill itself with its Window colour.
    widget->setAutoFillBackground(true);
}

void MakeBorderless(QWidget* window) {
    // This replaces all earlier window flags, and Qt hides a visible window when they change, so
    // it belongs before the first show.
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    KeepOffTaskbar(*window);
}

void CentreOnScreen(QWidget* window, const WindowTraits& traits) {
    if (!traits.placesWindows) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect area = screen->geometry();
    // The window needs its final size by now. On a 1920 by 1080 screen at the origin the centre is
    // (959, 539), so a 217 by 102 window goes to (851, 488). Panels are not subtracted, as
    // geometry() is the whole screen.
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

// The label only looks clickable; the caller has to attach the action, for example with a
// ClickFilter.
QLabel* MakeCloseGlyph(QWidget* parent, double pointSize) {
    auto* glyph = new QLabel(QString(QChar(0x2612)), parent);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(pointSize);
    glyph->setFont(font);
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setCursor(Qt::PointingHandCursor);
    return glyph;
}

ClickFilter::ClickFilter(QWidget* watched, std::function<void()> onClick)
    : QObject(watched), onClick_(std::move(onClick)) {
    watched->installEventFilter(this);
}

bool ClickFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        // Swallowed so that the parent does not see them either: a press on the watched label
        // neither reaches the window's own handlers nor starts a drag there.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return true;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* widget = static_cast<QWidget*>(watched);
            // Qt sends the release to the widget that was pressed even if the pointer has left it,
            // so dragging off before letting go cancels the click. With an empty onClick_ the
            // release is still swallowed.
            if (mouse->button() == Qt::LeftButton &&
                widget->rect().contains(mouse->position().toPoint()) && onClick_)
                onClick_();
            return true;
        }
        default:
            return false;
    }
}

DragHandle::DragHandle(QWidget* handle, QWidget* window, const WindowTraits& traits,
                       HandOver handOver)
    : QObject(handle), window_(window) {
    drag_.systemMove = traits.systemMove;
    drag_.handOver = handOver;
    handle->installEventFilter(this);
}

static int ButtonState(Qt::MouseButtons buttons) {
    int state = 0;
    if (buttons & Qt::LeftButton) state |= kLeftButton;
    if (buttons & Qt::RightButton) state |= kRightButton;
    if (buttons & Qt::MiddleButton) state |= kMiddleButton;
    if (buttons & ~(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)) state |= 8;
    return state;
}

bool DragHandle::eventFilter(QObject*, QEvent* event) {
    DragEvent kind;
    if (event->type() == QEvent::MouseButtonPress) {
        // Releases are not watched here, so the next press is what clears the mark of an earlier
        // system move.
        drag_.handedOver = false;
        kind = DragEvent::Press;
    } else if (event->type() == QEvent::MouseMove) {
        kind = DragEvent::Move;
    } else {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // buttons() gives the buttons held down; button() would be empty for a move event.
    switch (DragFor(drag_, kind, ButtonState(mouse->buttons()))) {
        case DragAction::FollowPointer:
            // The position is relative to the handle: a window at (100, 50) with the pointer at
            // (8, 5) moves to (108, 55), which brings the handle's top left corner under the
            // pointer.
            window_->move(window_->pos() + mouse->position().toPoint());
            return true;
        case DragAction::SystemMove:
            // The press goes on to the window as before; the system then moves the window
            // until the button is released.
            drag_.handedOver = true;
            // windowHandle() is null until the native window exists, and then no move is started.
            if (QWindow* handle = window_->windowHandle()) handle->startSystemMove();
            return false;
        case DragAction::None:
            return false;
    }
    return false;
}

}  // namespace quotelark
