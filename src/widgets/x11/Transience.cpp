#include "widgets/Transience.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>

namespace quotelark {

void DropLeaderTransience(QWidget* window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    const QWindow* handle = window->windowHandle();
    // A window given a parent of its own is transient for that one, rightly.
    if (!handle || handle->transientParent()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    // Sent right behind the request that maps the window, before the window manager has read
    // its hints; should it read them first, it hears of the change as well.
    xcb_delete_property(connection, static_cast<xcb_window_t>(window->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(connection);
}

}  // namespace quotelark
