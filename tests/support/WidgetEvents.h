#pragma once
// Mouse events sent straight to a widget, as the window system would deliver them.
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

}  // namespace quotelark::testing
