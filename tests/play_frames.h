#pragma once
// The state the display flow needs to draw and step play frames in a test's
// GL window: a seeded world of fresh fields, the camera fitted to the window
// and the frame clock running from now.

#include <GL/freeglut.h>

#include <cstdlib>
#include <memory>

#include "app/camera.h"
#include "app/frame_clock.h"
#include "resources/sprite_bank.h"
#include "tests/gl_fixture.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

inline void readyPlayFrames()
{
    needsSeed = false;
    std::srand(11);
    if (!spriteBank)
        spriteBank = std::make_unique<SpriteBank>();
    particleField = std::make_unique<ParticleField>();
    rockField = std::make_unique<RockField>();
    Camera::instance().reshape(windowWidth, windowHeight);
    auto& clock = FrameClock::instance();
    clock.running = true;
    clock.lastMs = glutGet(GLUT_ELAPSED_TIME);
}
