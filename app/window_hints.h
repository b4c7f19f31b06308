#pragma once
// What the game tells the window manager and the screen about its window.

// Says in the window's size hints that its smallest and largest size are
// both width x height, so a floating window manager offers no maximise or
// resize and a tiling one floats it. The toolkit has no call for this;
// needs the window's GL context current (its drawable is the window), and
// maps the window afresh so the window manager sees the hints at the map.
void declareFixedWindowSize(int width, int height);

// The top-left corner to place a window of this size at: the preferred one,
// moved up or left just enough to keep the window on a screen that is too
// small for it there (never past the screen's top-left corner).
struct WindowPosition {
    int x, y;  // screen pixels
};
WindowPosition positionOnScreen(WindowPosition preferred, int width, int height, int screenWidth,
                                int screenHeight);
