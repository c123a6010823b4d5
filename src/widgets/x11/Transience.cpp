// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Transience.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>

namespace quotelark {

void ShowOnItsOwn(QWidget* window) {
    xcb_connection_t* connection = nullptr;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            connection = x11->connection();
    }
    if (!connection || window->isVisible()) {
        window->show();
        return;
    }
    // Qt writes the hint and maps the window in one go. With the server held, the window
    // manager's answer to the map (which reads the hints) waits until the hint is gone.
    xcb_grab_server(connection);
    window->show();
    const QWindow* handle = window->windowHandle();
    // A window given a parent of its own is transient for that one, rightly.
    if (handle && !handle->transientParent())
        xcb_delete_property(connection, static_cast<xcb_window_t>(window->winId()),
                            XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_ungrab_server(connection);
    xcb_flush(connection);
}

}  // namespace quotelark
