#pragma once
// The world camera: a perspective view that shows exactly the playfield,
// x from -50 to 50 and y from 0 to 75, in the 1024 x 768 picture.

#include <cstdint>

#include "app/picture_fit.h"

struct Camera {
    // The picture's size, whatever the window's: positions are mapped to the
    // picture before they reach the world.
    int32_t width = windowWidth;
    int32_t height = windowHeight;
    // Where the picture sits in the window; the whole of it until a window
    // manager imposes another size. Pointer events can arrive before the
    // first reshape, so it starts at the required size already.
    PictureFit fit{{0, 0, windowWidth, windowHeight}, {0, 0, windowWidth, windowHeight}};
    double fieldOfView = 90.0;  // vertical, degrees
    double translationX = 0.0;  // world units
    double translationY = -37.5;
    double translationZ = -37.5;

    static Camera& instance();

    void reshape(int w, int h);
    void apply() const;
    double viewExtent() const;  // half the visible height of the plane z = 0
    // Paints the bars beside a fitted picture black; nothing when the picture
    // fills the window. The frame calls it last, before the swap.
    void clearBars() const;
};
