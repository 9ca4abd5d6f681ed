#include "platform/wayland/session.h"

#include <QtGlobal>

namespace tw::wayland {

bool isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QStringList x11ToolkitVariables()
{
    return {
        QStringLiteral("GDK_BACKEND=x11"),
        QStringLiteral("QT_QPA_PLATFORM=xcb"),
        QStringLiteral("SDL_VIDEODRIVER=x11"),
        QStringLiteral("MOZ_ENABLE_WAYLAND=0"),
        QStringLiteral("CLUTTER_BACKEND=x11"),
        QStringLiteral("ELECTRON_OZONE_PLATFORM_HINT=x11"),
    };
}

} // namespace tw::wayland
