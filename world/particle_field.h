#pragma once
// The playfield object: the particle stream, the targets and the masses.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/mass.h"
#include "world/play_constants.h"
#include "world/shared_state.h"
#include "world/targets.h"

struct ParticleField {
    float emissionTimer = 0;       // seconds toward the next emission
    std::vector<Vec2> positions;   // world units; index 0 is the oldest particle
    std::vector<Vec2> velocities;  // world units per second
    std::vector<bool> tints;       // packed: set draws green, clear yellow
    std::vector<Target> targets;
    std::vector<Mass> masses;
    int32_t grabbedIndex = -1;     // index in masses of the dragged mass; -1 for none
    Vec2 grabOffset{0, 0};         // pointer minus the grabbed mass's centre at the grab
    Vec2 emitterPosition{emitterX, emitterY};
    float particleSpeed = 100.0f;  // world units per second, for every particle
    float initialVerticalVelocity = 0.0f;

    // Reserves room for every particle, so a running stream never allocates.
    ParticleField();

    // The tick; makes no GL call.
    void update(float dt);
    void draw();
    void initParticle(size_t i);
    void removeParticle(size_t i);

    // Masses (world/particle_field_masses.cpp).
    void addMass(float x, float y, float size, uint32_t sprite);
    int32_t grabMass(float x, float y);
    void releaseMass();
    void pointerMoved(float x, float y);
    void clearMasses();

    // Targets and the score (world/particle_field_targets.cpp).
    void spawnTarget();

private:
    void emitParticle(float dt);
    void moveParticles(float dt);
    Vec2 pullOn(Vec2 position);
    void integrate(size_t i, Vec2 acceleration, float dt);
    bool beyondReach(Vec2 position) const;
    void drawParticles() const;

    void removeWornMass(size_t index);
    void hoverTest(float x, float y);
    void dragTo(float x, float y);
    void absorbRocks(Mass& mass);
    void advanceHoverTimers(float dt);

    void clearHitMarks();
    void markHits(Vec2 position);
    void dwellTargets(float dt);
    void drawTargets() const;
};
