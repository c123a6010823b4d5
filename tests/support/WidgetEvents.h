// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mouse events sent straight to a widget, as the window system would deliver them.
#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace quotelark::testing {

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void DoubleClick(QWidget* widget, QPoint at = {5, 5}) {
    SendMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
}

inline void Click(QWidget* widget, QPoint at = {3, 3}) {
    SendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

inline void MoveHeld(QWidget* widget, QPoint at, Qt::MouseButtons held) {
    SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, held);
}

// The pointer moving over a widget with no button held, as the window system reports it (the
// toolkit's own made-up moves are not spontaneous). at: within the widget; the event's screen
// place is the widget's corner mapped to the screen plus at.
inline void PointerMove(QWidget* widget, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);  // (sendEvent would clear the mark)
}

}  // namespace quotelark::testing
