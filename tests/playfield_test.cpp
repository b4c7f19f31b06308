#include <gtest/gtest.h>

#include "tests/playfield_fixture.h"
#include "world/playfield.h"

namespace {

using PlayfieldStep = PlayfieldTest;

// The game over test reads the rock count before the rocks phase of the same
// step removes the rock that arrives.
TEST_F(PlayfieldStep, TheParticleTickRunsBeforeTheRockTick)
{
    gameState = Game;
    rockField->rocks.clear();
    rockField->rocks.push_back(Rock{-40, 10.8f, 0, spriteBank->rock1, nullptr});  // 40 / 0.8 x 0.016: onto the point in one step
    for (int i = 0; i < 20; ++i)
        rockField->rocks.push_back(Rock{40, 70, 0, spriteBank->rock1, nullptr});
    rockField->startFormation(-40, 10);
    ASSERT_EQ(rockField->formations[0]->pendingRocks, 1);
    testing::internal::CaptureStdout();
    stepPlayfield(0.016f);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rockField->rockCount(), 20);
    EXPECT_EQ(gameState, Game) << "the particle tick saw the count after the rocks moved";
    stepPlayfield(0.016f);
    EXPECT_EQ(gameState, GameOver);
}

}  // namespace
