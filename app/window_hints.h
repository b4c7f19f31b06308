#pragma once
// Where the game's window goes on the desktop and what it tells the window
// manager about its size.

// A rectangle of the screen, in screen pixels.
struct ScreenArea {
    int x, y, width, height;
};

// How far a window manager's frame reaches beyond the window on each side.
struct FrameExtents {
    int left, right, top, bottom;  // pixels
};

// The window's place and size: 1024 x 768 with its frame at the preferred
// corner where the desktop's usable area holds it there; moved up or left
// just enough where it does not; and, where the area cannot hold 1024 x 768
// and the frame at all, the largest 4:3 size that it can.
ScreenArea placeOnDesktop(int preferredX, int preferredY, ScreenArea usable, FrameExtents frame);

// Reads the desktop (the window manager's usable area and frame, if one
// runs), then places the window as above and says in its size hints that
// its smallest and largest size are both that size, so a floating window
// manager offers no maximise or resize and a tiling one floats it. The
// toolkit has no call for this and maps the window as it creates it, so the
// window is withdrawn and mapped afresh for the window manager to decide on
// the hints. Needs the window's GL context current (its drawable is the
// window).
void placeWindowOnDesktop(int preferredX, int preferredY);
