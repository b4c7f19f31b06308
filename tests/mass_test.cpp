#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/playfield_fixture.h"

namespace {

using Masses = PlayfieldTest;

// A mass whose core boundary is exactly 9 units: 0.027 x 3000 is 81 in
// double precision, so a point 9 units straight off the centre lies on it.
Mass& massWithCoreOfNine(float x, float y)
{
    Mass& m = addMassAt(x, y, std::sqrt(3000.0f));
    m.sizeSquared = 3000;
    return m;
}

}  // namespace

TEST_F(Masses, TheCoreBoundaryIsOutsideForGrabHoverErosionAndAbsorption)
{
    using Operation = std::function<bool(Vec2 point)>;  // true when it took effect
    const std::vector<std::pair<std::string, Operation>> operations = {
        {"grab", [](Vec2 p) { return particleField->grabMass(p.x, p.y) == 0; }},
        {"hover",
         [](Vec2 p) {
             particleField->pointerMoved(p.x, p.y);
             return particleField->masses[0].hovered;
         }},
        {"erosion",
         [](Vec2 p) {
             gameState = Game;
             addParticle(p.x, p.y);
             particleField->update(0);
             return particleField->masses[0].size < std::sqrt(3000.0f);
         }},
        {"absorption",
         [](Vec2 p) {
             gameState = Game;
             placeRocks({p});
             particleField->grabMass(0, 0);
             particleField->pointerMoved(0, 0);
             return rockField->rockCount() == 0;
         }},
    };
    struct Case {
        Vec2 offset;
        bool inside;
    };
    const Case cases[] = {
        {{9, 0}, false},
        {{0, -9}, false},
        {{-9, 0}, false},
        {{8.999999f, 0}, true},
        {{0, 8.999999f}, true},
        {{0, 0.5f}, true},
    };
    for (const auto& [name, operation] : operations) {
        for (const Case& c : cases) {
            resetPlayfield(handFilledSpriteBank(), Toy);
            massWithCoreOfNine(0, 0);  // at the origin, so offsets stay exact
            bool tookEffect = operation(c.offset);
            EXPECT_EQ(tookEffect, c.inside) << name << " at " << c.offset.x << ", " << c.offset.y;
        }
    }
}

TEST_F(Masses, AddingAMassStartsItUnmarked)
{
    particleField->addMass(1.5f, 2.5f, 12.3f, 77u);
    const Mass& m = particleField->masses[0];
    EXPECT_EQ(m.x, 1.5f);
    EXPECT_EQ(m.y, 2.5f);
    EXPECT_EQ(m.size, 12.3f);
    EXPECT_EQ(m.sizeSquared, static_cast<float>(12.3f * static_cast<double>(12.3f)));
    EXPECT_EQ(m.hoverTime, -1.0f);
    EXPECT_FALSE(m.hovered);
    EXPECT_FALSE(m.ringSoundPlayed);
    EXPECT_FALSE(m.grabbed);
    EXPECT_EQ(m.sprite, 77u);
}

TEST_F(Masses, OverlappingMassesGrabTheOldestAndHoverBoth)
{
    addMassAt(0, 30, 20);
    addMassAt(1, 30, 20);
    particleField->pointerMoved(0.5f, 30);
    EXPECT_TRUE(particleField->masses[0].hovered);
    EXPECT_TRUE(particleField->masses[1].hovered);

    EXPECT_EQ(particleField->grabMass(0.5f, 30), 0);
    EXPECT_EQ(particleField->grabbedIndex, 0);
    EXPECT_TRUE(particleField->masses[0].grabbed);
    EXPECT_FALSE(particleField->masses[1].grabbed);
    EXPECT_FLOAT_EQ(particleField->grabOffset.x, 0.5f);
    EXPECT_FLOAT_EQ(particleField->grabOffset.y, 0);
}

TEST_F(Masses, AGrabOutsideEveryCoreChangesNothing)
{
    addMassAt(0, 30, 20);
    EXPECT_EQ(particleField->grabMass(10, 30), -1);
    EXPECT_EQ(particleField->grabbedIndex, -1);
    EXPECT_FALSE(particleField->masses[0].grabbed);
}

TEST_F(Masses, HoverStartsOnEntryRunsOnInsideAndStopsOnLeaving)
{
    Mass& m = addMassAt(0, 30, 20);
    particleField->pointerMoved(1, 30);
    EXPECT_TRUE(m.hovered);
    EXPECT_EQ(m.hoverTime, 0.0f);
    m.ringSoundPlayed = true;

    particleField->update(0.1f);
    EXPECT_FLOAT_EQ(m.hoverTime, 0.1f);
    particleField->pointerMoved(-1, 31);  // still inside: nothing restarts
    particleField->update(0.1f);
    EXPECT_FLOAT_EQ(m.hoverTime, 0.2f);
    EXPECT_TRUE(m.ringSoundPlayed);

    particleField->pointerMoved(10, 30);
    EXPECT_FALSE(m.hovered);
    EXPECT_EQ(m.hoverTime, -1.0f);
    particleField->update(0.1f);
    EXPECT_EQ(m.hoverTime, -1.0f);

    particleField->pointerMoved(0, 30);  // entering again restarts the ring
    EXPECT_EQ(m.hoverTime, 0.0f);
    EXPECT_FALSE(m.ringSoundPlayed);
}

TEST_F(Masses, ADraggedMassKeepsItsOffsetAndItsHoverMarks)
{
    addMassAt(0, 30, 20);
    addMassAt(20, 30, 20);
    particleField->pointerMoved(20, 30);
    ASSERT_EQ(particleField->grabMass(1, 30), 0);
    particleField->pointerMoved(10.5f, 40);
    const Mass& dragged = particleField->masses[0];
    EXPECT_FLOAT_EQ(dragged.x, 9.5f);
    EXPECT_FLOAT_EQ(dragged.y, 40);
    EXPECT_FALSE(dragged.hovered);
    EXPECT_TRUE(particleField->masses[1].hovered) << "a drag runs no hover test";

    particleField->releaseMass();
    EXPECT_EQ(particleField->grabbedIndex, -1);
    EXPECT_FALSE(particleField->masses[0].grabbed);
    EXPECT_EQ(particleField->grabOffset.x, 0.0f);
    particleField->pointerMoved(30, 50);
    EXPECT_FLOAT_EQ(particleField->masses[0].x, 9.5f) << "released masses stay put";
}

TEST_F(Masses, WearOnlyInGameByATenthPerParticleInTheCore)
{
    struct Case {
        GameState state;
        int particles;
        float sizeAfter;
    };
    const Case cases[] = {
        {Toy, 3, 20.0f},
        {GameOver, 3, 20.0f},
        {Game, 1, 19.9f},
        {Game, 3, 19.7f},
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), c.state);
        addMassAt(0, 30, 20);
        for (int i = 0; i < c.particles; ++i)
            addParticle(0.5f * static_cast<float>(i), 30.5f);
        particleField->update(0);
        ASSERT_EQ(particleField->masses.size(), 1u);
        EXPECT_NEAR(particleField->masses[0].size, c.sizeAfter, 1e-5)
            << "state " << c.state << ", " << c.particles << " particles";
        EXPECT_FLOAT_EQ(particleField->masses[0].sizeSquared,
                        particleField->masses[0].size * particleField->masses[0].size);
    }
}

TEST_F(Masses, AMassWornBelowFiveIsRemovedInThatTick)
{
    struct Case {
        float size;
        bool remains;
    };
    const Case cases[] = {
        {5.05f, false},  // 4.95
        {5.1f, true},    // exactly 5
        {1.2f, false},   // a one-rock mass goes at its first wear
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), Game);
        addMassAt(0, 30, c.size);
        addParticle(0.1f, 30);
        particleField->update(0);
        ASSERT_EQ(particleField->masses.size(), c.remains ? 1u : 0u) << c.size;
        if (c.remains) {
            EXPECT_EQ(particleField->masses[0].size, 5.0f);
        }
    }
}

TEST_F(Masses, AWornMassStillPullsAndTheNextMassIsExaminedOnce)
{
    gameState = Game;
    addMassAt(0, 30, 5.05f);
    addMassAt(0, 30, 10);
    addParticle(0.1f, 30);
    particleField->update(0);
    ASSERT_EQ(particleField->masses.size(), 1u);
    EXPECT_FLOAT_EQ(particleField->masses[0].size, 9.9f);
}

namespace {

// The velocity of a particle at (0.3, 29.6), inside the core of a mass at
// (0, 30), after one tick of a tenth of a second.
Vec2 velocityPulledBy(float size, GameState state)
{
    resetPlayfield(handFilledSpriteBank(), state);
    addMassAt(0, 30, size);
    addParticle(0.3f, 29.6f);
    particleField->update(0.1f);
    return particleField->velocities[0];
}

}  // namespace

// In Game the particle wears the mass down first and is pulled by what is
// left, as a mass of that size that nothing wears (in Toy) pulls it.
TEST_F(Masses, TheTickThatWearsAMassPullsWithTheSizeLeft)
{
    struct Case {
        float size;
        bool wornAway;
    };
    const Case cases[] = {{20.0f, false}, {5.05f, true}};
    for (const Case& c : cases) {
        float sizeLeft = static_cast<float>(static_cast<double>(c.size) - 0.1f);
        Vec2 unworn = velocityPulledBy(c.size, Toy);
        Vec2 expected = velocityPulledBy(sizeLeft, Toy);
        Vec2 worn = velocityPulledBy(c.size, Game);
        EXPECT_EQ(particleField->masses.empty(), c.wornAway) << c.size;
        EXPECT_EQ(worn.x, expected.x) << c.size;
        EXPECT_EQ(worn.y, expected.y) << c.size;
        EXPECT_NE(worn.y, unworn.y) << c.size << ": the pull before the wear";
    }
}

TEST_F(Masses, WearingAwayAnyMassEndsTheDragButKeepsTheMarks)
{
    gameState = Game;
    addMassAt(0, 30, 5.05f);
    addMassAt(20, 50, 20);
    ASSERT_EQ(particleField->grabMass(20, 50), 1);
    addParticle(0.1f, 30);
    particleField->update(0);
    ASSERT_EQ(particleField->masses.size(), 1u);
    EXPECT_EQ(particleField->grabbedIndex, -1);
    EXPECT_TRUE(particleField->masses[0].grabbed);

    // The next move is a hover test, not a drag.
    particleField->pointerMoved(21, 50);
    EXPECT_EQ(particleField->masses[0].x, 20.0f);
    EXPECT_TRUE(particleField->masses[0].hovered);
}

TEST_F(Masses, EachSwallowedRockWidensTheCoreForTheRocksAfterIt)
{
    // Size 20 has a core of radius 3.29; after one rock, 3.48.
    const Vec2 inner{1, 30};
    const Vec2 outer{3.4f, 30};
    struct Case {
        std::vector<Vec2> rocks;
        int rocksLeft;
    };
    const Case cases[] = {
        {{inner, outer}, 0},
        {{outer, inner}, 1},
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), Game);
        addMassAt(0, 30, 20);
        placeRocks(c.rocks);
        particleField->grabMass(0, 30);
        particleField->pointerMoved(0, 30);
        EXPECT_EQ(rockField->rockCount(), c.rocksLeft);
        EXPECT_NEAR(particleField->masses[0].size, 20 + 1.2 * (2 - c.rocksLeft), 1e-5);
    }
}

TEST_F(Masses, TheSizeLimitIsTestedOncePerMove)
{
    gameState = Game;
    addMassAt(0, 30, 69.9f);
    placeRocks({{1, 30}, {0, 31}, {-1, 30}, {40, 30}});
    particleField->grabMass(0, 30);
    particleField->pointerMoved(0, 30);
    EXPECT_NEAR(particleField->masses[0].size, 73.5, 1e-4);
    ASSERT_EQ(rockField->rockCount(), 1);

    particleField->pointerMoved(40, 30);
    EXPECT_EQ(rockField->rockCount(), 1) << "from 70 on a mass swallows nothing";
    EXPECT_NEAR(particleField->masses[0].size, 73.5, 1e-4);
}

TEST_F(Masses, SwallowInGameAlwaysAndInToyOnlyWithShift)
{
    struct Case {
        GameState state;
        bool shift;
        bool swallows;
    };
    const Case cases[] = {
        {Game, false, true},
        {Game, true, true},
        {Toy, false, false},
        {Toy, true, true},
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), c.state);
        shiftHeld = c.shift;
        addMassAt(0, 30, 20);
        placeRocks({{10, 30}});
        particleField->grabMass(0, 30);
        particleField->pointerMoved(10, 30);
        EXPECT_EQ(rockField->rockCount(), c.swallows ? 0 : 1)
            << "state " << c.state << " shift " << c.shift;
    }
}

TEST_F(Masses, ClearingDuringADragLeavesNothingToDrag)
{
    addMassAt(0, 30, 20);
    particleField->grabMass(0, 30);
    particleField->clearMasses();
    EXPECT_TRUE(particleField->masses.empty());
    EXPECT_EQ(particleField->masses.capacity(), 0u);
    EXPECT_EQ(particleField->grabbedIndex, -1);

    addMassAt(0, 30, 20);
    particleField->pointerMoved(5, 35);
    EXPECT_EQ(particleField->masses[0].x, 0.0f);
    EXPECT_EQ(particleField->masses[0].y, 30.0f);
}
