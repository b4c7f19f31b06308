#pragma once
// The rock field: the rocks the player forms masses from, and the formations
// gathering them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/formation.h"

// The visible playfield, edges included.
bool insideField(double x, double y);

struct Rock {
    float x;        // world units
    float y;
    float heading;  // degrees, along the line to the formation's point
    int32_t sprite; // one of the five rock display lists
    // Set once when a formation recruits the rock, never changed; shared so the
    // record outlives its place in the formations list while rocks still fly to it.
    std::shared_ptr<Formation> formation;

    void step(float dt);
    bool arrived() const;  // within a tenth of a unit of its formation's point
    void draw() const;
};

struct RockField {
    std::vector<Rock> rocks;  // at most 500, in creation order
    std::vector<std::shared_ptr<Formation>> formations;

    RockField();  // needs spriteBank

    // Rocks, then formations; makes no GL call.
    void update(float dt);
    void draw();
    void startFormation(float x, float y);
    void removeRock(size_t index);
    int32_t rockCount() const;

private:
    void moveRocks(float dt);
    void advanceFormations(float dt);
};
