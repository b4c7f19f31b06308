#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/playfield_fixture.h"
#include "world/playfield.h"

namespace {

using Targets = PlayfieldTest;

// Far from the stream's line at y = 37.5, so only the particles a test places
// can light it.
Target& placeTarget(float x = 0, float y = 10, float size = 10)
{
    particleField->targets.push_back(Target{x, y, size, 0, false});
    return particleField->targets.back();
}

// Keeps the rock count above the game over limit in every state.
void ensureNoGameOver() { ASSERT_GT(rockField->rockCount(), 20); }

}  // namespace

TEST_F(Targets, OnlyTheFirstTickOfGamePlacesATargetAndCountsIt)
{
    struct Case {
        GameState state;
        size_t targets;
        int32_t score;
    };
    const Case cases[] = {{Game, 1, 0}, {Toy, 0, -1}, {GameOver, 0, -1}};
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), c.state);
        for (int tick = 0; tick < 3; ++tick)
            particleField->update(0.016f);
        ASSERT_EQ(particleField->targets.size(), c.targets) << "state " << c.state;
        EXPECT_EQ(score, c.score) << "state " << c.state;
    }
}

TEST_F(Targets, ANewTargetDrawsItsPlaceThenItsSizeAndLiesOnTheField)
{
    gameState = Game;
    std::srand(99);
    const float x = randomFloatInRange(-40, 40);
    const float y = randomFloatInRange(10, 65);
    const float size = randomFloatInRange(5, 10);
    std::srand(99);
    particleField->update(0.016f);
    const Target& t = particleField->targets[0];
    EXPECT_EQ(t.x, x);
    EXPECT_EQ(t.y, y);
    EXPECT_EQ(t.size, size);
    for (int i = 0; i < 200; ++i) {
        particleField->targets.clear();
        particleField->spawnTarget();
        const Target& next = particleField->targets[0];
        EXPECT_TRUE(-40 <= next.x && next.x < 40 && 10 <= next.y && next.y < 65);
        EXPECT_TRUE(5 <= next.size && next.size < 10);
        EXPECT_EQ(next.litTime, 0.0f);
        EXPECT_FALSE(next.lit);
    }
}

TEST_F(Targets, AParticleLightsATargetOnlyStrictlyInsideHalfItsSize)
{
    struct Case {
        Vec2 particle;
        bool lit;
    };
    const Case cases[] = {
        {{5, 10}, false},           // exactly size / 2 from the centre
        {{3, 14}, false},           // 3-4-5: on the rim too
        {{0, 5}, false},
        {{4.9999995f, 10}, true},
        {{3, 13.999999f}, true},
        {{0, 10}, true},
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), Toy);
        placeTarget(0, 10, 10);
        addParticle(c.particle.x, c.particle.y);
        particleField->update(0);
        EXPECT_EQ(particleField->targets[0].lit, c.lit) << c.particle.x << ", " << c.particle.y;
    }
}

TEST_F(Targets, ScoresOnlyWhenLitForMoreThanOneAndAHalfSeconds)
{
    struct Case {
        float litTime;
        float dt;
        bool scores;
    };
    const Case cases[] = {
        {1.5f, 0, false},
        {1.375f, 0.125f, false},   // exactly 1.5
        {1.4f, 0.1f, false},       // rounds to exactly 1.5
        {1.5f, 1e-6f, true},
        {1.375f, 0.12500001f, false},  // the sum rounds back to 1.5
        {1.375f, 0.1250001f, true},
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), Game);
        ensureNoGameOver();
        score = 0;
        placeTarget(0, 10, 10).litTime = c.litTime;
        // Placed so that its step ends on the target's centre.
        addParticle(static_cast<float>(-100.0 * c.dt * (1 + c.dt)), 10);
        particleField->update(c.dt);
        ASSERT_NEAR(particleField->positions[0].x, 0, 1e-4);
        ASSERT_EQ(particleField->targets.size(), 1u) << "one target at a time in Game";
        const Target& t = particleField->targets[0];
        EXPECT_EQ(score, c.scores ? 1 : 0) << c.litTime << " + " << c.dt;
        if (c.scores) {
            EXPECT_EQ(t.litTime, 0.0f) << "the replacement starts unlit";
        } else {
            EXPECT_EQ(t.x, 0.0f);
            EXPECT_FLOAT_EQ(t.litTime, 1.5f);
        }
    }
}

TEST_F(Targets, OneUnlitTickStartsTheCountAgain)
{
    Target& t = placeTarget();
    t.litTime = 1.2f;
    particleField->update(0.01f);  // no particle in it
    EXPECT_FALSE(t.lit);
    EXPECT_EQ(t.litTime, 0.0f);
}

TEST_F(Targets, TheBellRingsInTheFirstTickOfEveryLitPeriod)
{
    openCountableEffects();
    stopEffects();
    placeTarget(0, 10, 10);
    addParticle(0, 10);
    const bool litPattern[] = {true, true, true, false, true, true, false, false, true};
    const int bellsAfter[] = {1, 1, 1, 1, 2, 2, 2, 2, 3};
    for (size_t tick = 0; tick < std::size(litPattern); ++tick) {
        particleField->positions[0] = litPattern[tick] ? Vec2{0, 10} : Vec2{0, 60};
        particleField->update(0.01f);
        ASSERT_EQ(particleField->targets[0].lit, litPattern[tick]) << "tick " << tick;
        EXPECT_EQ(effectsPlaying(), bellsAfter[tick]) << "tick " << tick;
    }
    stopEffects();
}

TEST_F(Targets, TwoTargetsCompletingTogetherBothScoreAndAreReplaced)
{
    gameState = Game;
    score = 0;
    placeTarget(-20, 10, 10).litTime = 1.5f;
    placeTarget(20, 10, 10).litTime = 1.5f;
    addParticle(-20, 10);
    addParticle(20, 10);
    particleField->update(1e-6f);
    EXPECT_EQ(score, 2);
    ASSERT_EQ(particleField->targets.size(), 2u);
    for (const Target& t : particleField->targets) {
        EXPECT_NE(t.x, -20.0f);
        EXPECT_NE(t.x, 20.0f);
    }
}

TEST_F(Targets, AfterTheGameATargetCompletesWithoutReplacementOrScore)
{
    gameState = GameOver;
    score = 7;
    placeTarget().litTime = 1.5f;
    addParticle(0, 10);
    particleField->update(1e-6f);
    EXPECT_TRUE(particleField->targets.empty());
    particleField->update(0.01f);
    EXPECT_TRUE(particleField->targets.empty());
    EXPECT_EQ(score, 7);
}

TEST_F(Targets, TheGameEndsWithNoLastingMassAndAtMostTwentyRocksInEveryTickingState)
{
    // Masses far above the stream, so no particle wears them in the tick.
    struct Case {
        GameState state;
        int rocks;
        std::vector<float> massSizes;
        GameState after;
    };
    const Case cases[] = {
        {Game, 20, {}, GameOver},          {Game, 21, {}, Game},
        {Game, 0, {20}, Game},             {Game, 20, {1.2f, 4.8f}, GameOver},
        {Game, 20, {1.2f, 5}, Game},       {Game, 21, {1.2f}, Game},
        {Toy, 20, {}, GameOver},           {Toy, 21, {}, Toy},
        {Toy, 3, {20}, Toy},               {Toy, 20, {1.2f, 4.8f}, Toy},
        {GameOver, 20, {}, GameOver},
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), c.state);
        rockField->rocks.resize(static_cast<size_t>(c.rocks));
        for (float size : c.massSizes)
            addMassAt(0, 70, size);
        particleField->update(0.016f);
        endPlayWhenFieldIsSpent();
        EXPECT_EQ(particleField->masses.size(), c.massSizes.size());
        EXPECT_EQ(gameState, c.after) << "state " << c.state << ", " << c.rocks << " rocks, "
                                      << c.massSizes.size() << " masses";
    }
}

TEST_F(Targets, TheLastMassWearingAwayEndsTheGameInThatTick)
{
    gameState = Game;
    rockField->rocks.resize(20);
    addMassAt(0, 30, 5.05f);
    addParticle(0.1f, 30);
    particleField->update(0);
    endPlayWhenFieldIsSpent();
    EXPECT_TRUE(particleField->masses.empty());
    EXPECT_EQ(gameState, GameOver);
}
