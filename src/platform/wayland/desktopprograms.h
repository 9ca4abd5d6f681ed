#pragma once
// Program control in any desktop session: the X11 implementation, and in a Wayland session the
// desktop's RemoteDesktop portal for the keys of a program that opened no X window.

#include "platform/programs.h"

#include <QString>

#include <memory>

namespace tw {

// Wraps `x11`. Outside a Wayland session every call goes to it unchanged. In a Wayland session,
// when the program started last has no X window once its window was waited for, its keys are
// typed through the portal (when DesktopOptions::waylandPortal is on, else the run fails with
// that cause); the portal's session is opened at its first keys and closed by endRun().
// `tokenFile` keeps the portal's restore token. The user's consent is waited for at most
// TICKWELL_CONSENT_TIMEOUT_MS (milliseconds, default 60000).
std::unique_ptr<Programs> makeDesktopPrograms(std::unique_ptr<Programs> x11, QString tokenFile);

} // namespace tw
