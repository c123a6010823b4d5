// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/TaskbarButton.h"

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QVariant>
#include <QWidget>

namespace quotelark {

namespace {

constexpr const char* kOwned = "quotelarkOwnedByTheHiddenMainWindow";

// The program's hidden main window: the owner of its other windows, never shown, made when it
// is first needed and kept for the life of the process.
HWND HiddenMainWindow() {
    static const HWND window =
        ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"Share Details", WS_POPUP, 0, 0, 0, 0,
                          nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    return window;
}

// The owner is given as the window is about to appear (WM_SHOWWINDOW comes before the window
// becomes visible, and after Qt has set the owner it wants, none for a tool window), so the
// shell never sees the window without it.
class OwnerBeforeShow : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_SHOWWINDOW || msg->wParam == FALSE) return false;
        QWidget* window = QWidget::find(reinterpret_cast<WId>(msg->hwnd));
        // The windows given here, and the tips Qt shows over them.
        if (!window || !window->isWindow()) return false;
        if (!window->property(kOwned).toBool() && window->windowType() != Qt::ToolTip) {
            return false;
        }
        const HWND owner = HiddenMainWindow();
        if (owner && ::GetWindow(msg->hwnd, GW_OWNER) != owner) {
            ::SetWindowLongPtrW(msg->hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
        }
        return false;
    }
};

}  // namespace

void KeepOffTaskbar(QWidget& window) {
    static OwnerBeforeShow* filter = [] {
        auto* made = new OwnerBeforeShow;  // lives as long as the application
        QCoreApplication::instance()->installNativeEventFilter(made);
        return made;
    }();
    (void)filter;
    window.setProperty(kOwned, true);
}

}  // namespace quotelark
