#pragma once
// Inside the desktop module only: what the first map of the game's window
// does before the window manager sees it.

#include <vector>

#include "desktop/desktop_context.h"
#include "desktop/window_placement.h"

// Names the window, reads the desktop, fixes the size hints and moves and
// sizes the window as placeOnDesktop decides; returns that place.
WindowPlace placeAndName(const DesktopContext& desktop, Window window, const ScreenArea& preferred,
                         const std::vector<unsigned long>& icon);
