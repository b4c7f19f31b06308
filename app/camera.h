#pragma once
// The world camera: a perspective view that shows exactly the playfield,
// x from -50 to 50 and y from 0 to 75, in the 1024 x 768 window.

#include <cstdint>

constexpr int32_t windowWidth = 1024;   // pixels; the window is kept at this size
constexpr int32_t windowHeight = 768;

struct Camera {
    // Written only by a reshape to the required size. Pointer events can arrive
    // before that first reshape, so they start at the required size already.
    int32_t width = windowWidth;
    int32_t height = windowHeight;
    double fieldOfView = 90.0;  // vertical, degrees
    double translationX = 0.0;  // world units
    double translationY = -37.5;
    double translationZ = -37.5;

    static Camera& instance();

    void reshape(int w, int h);
    void apply() const;
    double viewExtent() const;  // half the visible height of the plane z = 0
};
