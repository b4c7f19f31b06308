#pragma once
// Inside the desktop module only: the frame a window manager puts round the
// game's window, as it tells it before the map and as it draws it after.

#include "desktop/desktop_context.h"
#include "desktop/window_placement.h"

// Asks the window manager what frame it will put round the window, not yet
// mapped, and waits for the answer a short while at most; none is asked of
// a window manager known never to answer. Zeros where no answer comes.
FrameExtents toldFrameExtents(const DesktopContext& desktop, Window window);

// Waits a while at most for the window to show, then measures the frame
// round it: how far its top-level ancestor (the frame window a re-parenting
// window manager draws) reaches beyond it on each side. Zeros where the
// window manager draws none of its own in X, or the window does not show in time.
FrameExtents drawnFrameExtents(const DesktopContext& desktop, Window window);
