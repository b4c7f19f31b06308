#pragma once
// A mass: a gravity source made of rocks that bends the particle stream.

#include <cstdint>

// A mass's sprite is drawn across this fraction of its size, and so is the
// sprite a formation grows into it.
constexpr double massSpriteScale = 0.3;

struct Mass {
    float x;              // centre, world units
    float y;
    bool hovered;         // the pointer lay inside the core at the last hover test
    float size;           // world units
    float sizeSquared;    // size * size, renewed whenever size changes
    float hoverTime;      // seconds since the pointer entered the core; -1 when not hovered
    bool ringSoundPlayed; // the ring closed and its sound played during this hover
    bool grabbed;         // marked by a grab; drawn as a red ring
    uint32_t sprite;      // display list that draws the mass

    // Grab, hover, erosion and absorption all share this strict core test.
    bool coreContains(double distanceSquared) const;

    // A particle at that squared distance inside the core wears the mass down;
    // true when it has worn below the smallest size a mass can keep.
    bool erode(double particleDistanceSquared);

    // One rock swallowed: the mass grows by a rock's worth.
    void absorbRock();

    // Starts the Plink when the ring first completes, hence not const.
    void draw();

private:
    void setSize(double newSize);
    void drawSelectorRing();
};
