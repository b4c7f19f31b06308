#pragma once
// Inside the desktop module only: the monitors the X server shows the
// screen on, and where the pointer is.

#include "desktop/desktop_context.h"
#include "desktop/window_placement.h"

// The whole screen as it is now: asked of the server, as the size Xlib
// keeps from the connection's start is not updated on a change.
ScreenArea screenNow(Display* display);

// RandR's monitor list where the server has one, Xinerama's screens
// otherwise, and the whole screen where neither lists any.
MonitorLayout readMonitorLayout(const DesktopContext& desktop);
