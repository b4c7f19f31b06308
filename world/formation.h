#pragma once
// A formation: rocks gathering at a point that collapse into a new mass.

#include <cstdint>

constexpr double collapseTime = 1.5;  // seconds from the collapse's start until the mass is born

struct Formation {
    float x;               // the formation's point, world units
    float y;
    int32_t pendingRocks;  // recruited rocks that have not arrived yet
    float size;            // 1.2 per recruited rock; the new mass's size
    float collapseTimer;   // -1 while gathering; seconds since the collapse began
    int32_t sprite;        // rock sprite that the new mass will show
    bool soundPlayed;      // the implosion sound has been started

    bool gathering() const { return collapseTimer < 0; }

    // Starts the implosion sound the first time it is drawn, hence not const.
    void draw();

private:
    void drawImplosion();
    void drawExplosion() const;
};

// One of the formation's rocks has reached its point; once about a quarter
// have, the formation begins to collapse.
void rockArrived(Formation& formation);

// Writes the console line and starts the collapse.
void beginCollapse(Formation& formation);
