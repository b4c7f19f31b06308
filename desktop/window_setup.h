#pragma once
// Inside the desktop module only: what the first map of the game's window
// does before the window manager sees it, and what a change of the screen
// does to the window later.

#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop_context.h"
#include "desktop/window_placement.h"

// What the placement before the first map went by, and where it put the window.
struct Placement {
    ScreenArea preferred;
    MonitorLayout layout;
    Desktop desktop;               // its frame as the window manager told it, zeros where it did not
    std::string compositorSocket;  // where sway runs the display, its IPC socket; else empty
    WindowPlace place;
};

// sway's IPC socket where sway runs the display; empty elsewhere.
std::string compositorSocket(const DesktopContext& desktop);

// Names the window, reads the desktop, fixes the size hints and moves and
// sizes the window as placeOnMonitor decides.
Placement placeAndName(const DesktopContext& desktop, Window window, const ScreenArea& preferred,
                       const std::vector<unsigned long>& icon);

// Once the screen, its monitors or its work area changed: reads them and
// the window's frame again and places the window as placeAfterScreenChange
// says, keeping what it read in the placement; returns the new place, or
// nullopt where the window was left where it is.
std::optional<WindowPlace> fitToChangedScreen(const DesktopContext& desktop, Window window,
                                              Placement& placement);

// Once the window is mapped under a window manager, places it again with
// the frame the window manager draws round it, where that differs from the
// frame it told; returns where the window now goes.
WindowPlace fitToDrawnFrame(const DesktopContext& desktop, Window window, const Placement& placement);
