#pragma once
// Where the 1024 x 768 picture sits in a window of any size. The game only
// works at 1024 x 768 and asks for it, but a window manager may impose another
// size (maximised, tiled, fullscreen, a screen too small): the picture is then
// scaled to fit, centred with its 4:3 kept, and the bars beside it are black.
// At exactly 1024 x 768 the fit is the whole window and every mapping through
// it is the identity, bit for bit.

#include <cstdint>

constexpr int32_t windowWidth = 1024;   // pixels; the size the window asks for and the picture's
constexpr int32_t windowHeight = 768;

struct WindowRect {
    int32_t left, top, width, height;  // window pixels, origin top left, y down
};

struct PictureFit {
    WindowRect window;   // the whole window, at (0, 0)
    WindowRect picture;  // where the picture is drawn in it

    static PictureFit forWindow(int32_t width, int32_t height);

    bool fillsWindow() const;
    // A window pixel to the picture pixel drawn there, in the picture's own
    // 1024 x 768 pixels; outside the picture it lies beyond those bounds.
    double pictureX(double windowX) const;
    double pictureY(double windowY) const;
    // The bars either side of the picture (two, either of them may be empty).
    WindowRect barBefore() const;
    WindowRect barAfter() const;
};
