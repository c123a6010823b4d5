// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtWindowTraits.h"

#include <QGuiApplication>
#include <QProcessEnvironment>

namespace quotelark {

// Decides from three strings whether the session is Wayland and sets the window traits to match.
// DesktopWindowTraits supplies the running platform's name and environment, while WindowTraitsOf
// works from its arguments alone.
WindowTraits WindowTraitsOf(const QString& platformName, const QString& waylandDisplay,
                            const QString& sessionType) {
    // The variables count only under "xcb": with WAYLAND_DISPLAY set, "xcb" is taken as Wayland,
    // but "offscreen" is not.
    const bool wayland =
        platformName.startsWith(QLatin1String("wayland")) ||
        (platformName == QLatin1String("xcb") &&
         (!waylandDisplay.isEmpty() ||
          sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0));
    WindowTraits traits;
    traits.placesWindows = !wayland;
    traits.systemMove = wayland;
    // Outside Wayland, pointerPlace keeps the value a new WindowTraits has.
    if (wayland)
        traits.pointerPlace =
            platformName == QLatin1String("xcb") ? PointerTruth::LastSeen : PointerTruth::Never;
    return traits;
}

WindowTraits DesktopWindowTraits() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return WindowTraitsOf(QGuiApplication::platformName(),
                          environment.value(QStringLiteral("WAYLAND_DISPLAY")),
                          environment.value(QStringLiteral("XDG_SESSION_TYPE")));
}

}  // namespace quotelark
