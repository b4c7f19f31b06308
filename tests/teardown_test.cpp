#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <memory>

#include "app/glut_glue.h"
#include "resources/sprite_bank.h"
#include "tests/gl_fixture.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

namespace {

using Teardown = GlTest;

// The close callback releases the play objects once; every callback that can
// still arrive afterwards must leave them alone.
TEST_F(Teardown, ReleasesTheWorldAndLaterCallbacksTouchNothing)
{
    needsSeed = false;
    spriteBank = std::make_unique<SpriteBank>();
    particleField = std::make_unique<ParticleField>();
    rockField = std::make_unique<RockField>();
    gameState = Game;
    idleCallback();
    displayCallback();
    ASSERT_FALSE(teardownDone());

    closeCallback();
    EXPECT_TRUE(teardownDone());
    EXPECT_EQ(spriteBank, nullptr);
    EXPECT_EQ(particleField, nullptr);
    EXPECT_EQ(rockField, nullptr);

    idleCallback();
    displayCallback();
    mouseCallback(GLUT_LEFT_BUTTON, GLUT_DOWN, 500, 400);
    mouseCallback(GLUT_LEFT_BUTTON, GLUT_UP, 500, 400);
    motionCallback(10, 10);
    passiveMotionCallback(20, 20);
    closeCallback();
    EXPECT_EQ(particleField, nullptr);
    EXPECT_EQ(rockField, nullptr);
    EXPECT_EQ(gameState, Game);
}

}  // namespace
