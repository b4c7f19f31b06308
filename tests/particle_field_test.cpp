#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/playfield_fixture.h"

namespace {

long allocations = 0;  // counted by this test program's operator new

}  // namespace

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using ParticleStream = PlayfieldTest;

double speedOf(Vec2 v) { return std::hypot(static_cast<double>(v.x), static_cast<double>(v.y)); }

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

TEST_F(ParticleStream, WithoutMassesRunsStraightAlongTheMiddle)
{
    for (float dt : {0.001f, 0.016f, 0.05f, 0.12f}) {
        resetPlayfield(handFilledSpriteBank(), Toy);
        double expectedX = -50;
        for (int tick = 0; tick < 4; ++tick) {
            particleField->update(dt);
            // Born this tick and stepped in it: dt^2 v on top of dt v.
            expectedX += 100.0 * dt + 100.0 * dt * dt;
            ASSERT_EQ(particleField->positions.size(), static_cast<size_t>(tick + 1)) << dt;
            const Vec2 oldest = particleField->positions[0];
            EXPECT_NEAR(oldest.x, expectedX, 1e-4) << "dt " << dt << " tick " << tick;
            EXPECT_EQ(oldest.y, 37.5f);
            EXPECT_EQ(particleField->velocities[0].x, 100.0f);
            EXPECT_EQ(particleField->velocities[0].y, 0.0f);
        }
    }
}

TEST_F(ParticleStream, CullsOnlyBeyond120UnitsFromTheEmitter)
{
    struct Case {
        Vec2 position;
        bool kept;
    };
    const Case cases[] = {
        {{70, 37.5f}, true},           // straight ahead, exactly 120
        {{22, 133.5f}, true},          // 72 across and 96 up: exactly 120
        {{-50, -82.5f}, true},         // straight down, exactly 120
        {{70.0001f, 37.5f}, false},
        {{-50, -82.50001f}, false},
        {{80, 37.5f}, false},
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), Toy);
        addParticle(c.position.x, c.position.y);
        particleField->update(0);  // a tick that moves nothing
        EXPECT_EQ(particleField->positions.size(), c.kept ? 1u : 0u)
            << c.position.x << ", " << c.position.y;
    }
}

TEST_F(ParticleStream, TheParticleAfterACulledOneIsSteppedOnceInTheSameTick)
{
    addParticle(75, 37.5f);
    addParticle(90, 37.5f);
    addParticle(0, 37.5f);
    addParticle(100, 37.5f);
    addParticle(10, 37.5f);
    particleField->update(0.01f);
    ASSERT_EQ(particleField->positions.size(), 3u);  // two survivors and the newborn
    EXPECT_NEAR(particleField->positions[0].x, 0 + 1 + 0.01, 1e-5);
    EXPECT_NEAR(particleField->positions[1].x, 10 + 1 + 0.01, 1e-5);
    EXPECT_NEAR(particleField->positions[2].x, -50 + 1 + 0.01, 1e-5);
}

TEST_F(ParticleStream, EmitsAtMostOneParticlePerTickOfAMillisecondOrMore)
{
    struct Case {
        std::vector<float> steps;
        size_t born;
        float timerAfter;
    };
    const Case cases[] = {
        {{0.001f}, 1, 0},
        {{0.12f}, 1, 0},
        {{0.0009f}, 0, 0.0009f},
        {{0}, 0, 0},
        {{0, 0, 0}, 0, 0},
        {{0.0006f, 0.0006f}, 1, 0},  // the excess over a millisecond is dropped
        {{0.0006f, 0.0006f, 0.0006f}, 1, 0.0006f},
        {{0.05f, 0.05f, 0.05f}, 3, 0},
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), Toy);
        for (float dt : c.steps)
            particleField->update(dt);
        EXPECT_EQ(particleField->positions.size(), c.born) << c.steps.size() << " steps";
        EXPECT_EQ(particleField->velocities.size(), c.born);
        EXPECT_EQ(particleField->tints.size(), c.born);
        EXPECT_FLOAT_EQ(particleField->emissionTimer, c.timerAfter);
    }
}

TEST_F(ParticleStream, AFullStreamFreezesTheEmissionTimer)
{
    for (int i = 0; i < 1000; ++i)
        addParticle(-50, 37.5f);
    particleField->emissionTimer = 0.0005f;
    particleField->update(0.01f);
    EXPECT_EQ(particleField->positions.size(), 1000u);
    EXPECT_EQ(particleField->emissionTimer, 0.0005f);

    // The first tick with room adds its step to the frozen value: 0.0005 +
    // 0.0006 reaches the millisecond, which 0.0006 alone would not.
    particleField->removeParticle(999);
    particleField->update(0.0006f);
    EXPECT_EQ(particleField->positions.size(), 1000u);
    EXPECT_EQ(particleField->emissionTimer, 0.0f);
}

TEST_F(ParticleStream, NewParticlesAreMostlyGreen)
{
    for (int tick = 0; tick < 600; ++tick)
        particleField->update(0.001f);
    ASSERT_EQ(particleField->tints.size(), 600u);
    size_t green = 0;
    for (size_t i = 0; i < particleField->tints.size(); ++i)
        green += particleField->tints[i] ? 1 : 0;
    EXPECT_GT(green, 480u);  // nine in ten on average
    EXPECT_LT(green, 600u);
}

TEST_F(ParticleStream, KeepsEveryParticleAtSpeed100WhileMassesBendIt)
{
    addMassAt(-20, 40, 15);
    addMassAt(10, 30, 20);
    bool bent = false;
    for (int tick = 0; tick < 200; ++tick) {
        particleField->update(0.016f);
        for (const Vec2& v : particleField->velocities) {
            ASSERT_NEAR(speedOf(v), 100.0, 1e-3) << "tick " << tick;
            bent = bent || v.y != 0;
        }
    }
    EXPECT_TRUE(bent) << "the masses should have turned some particle";
}

TEST_F(ParticleStream, AMassReachesExactlyRootTwoTimesItsSize)
{
    struct Case {
        Vec2 offset;  // of the mass from the particle; size 5, so reach^2 = 50
        bool pulls;
    };
    const Case cases[] = {
        {{5, 5}, true},
        {{-5, -5}, true},
        {{1, 7}, true},
        {{5, 5.0001f}, false},
        {{-1, -7.0001f}, false},
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), Toy);
        addParticle(0, 30);
        addMassAt(c.offset.x, 30 + c.offset.y, 5);
        particleField->update(0.01f);
        const Vec2 v = particleField->velocities[0];
        EXPECT_EQ(v.y != 0, c.pulls) << c.offset.x << ", " << c.offset.y;
        if (c.pulls) {
            EXPECT_EQ(v.y > 0, c.offset.y > 0) << "the pull points at the mass";
        }
    }
}

TEST_F(ParticleStream, PullsWith100TimesSizeOverDistanceAndMovesWithTheExtraStepFactor)
{
    addParticle(0, 30);
    addMassAt(3, 34, 10);  // distance 5: pull 200 along (0.6, 0.8)
    const double dt = 0.1f;
    particleField->update(0.1f);
    const double ax = 120, ay = 160;
    double x = dt * (dt * 100 + ax * dt * dt * 0.5);
    double y = 30 + dt * (ay * dt * dt * 0.5);
    double vx = 100 + ax * dt, vy = ay * dt;
    double length = std::hypot(vx, vy);
    vx *= 100 / length;
    vy *= 100 / length;
    const Vec2 p = particleField->positions[0];
    const Vec2 v = particleField->velocities[0];
    EXPECT_NEAR(v.x, vx, 1e-4);
    EXPECT_NEAR(v.y, vy, 1e-4);
    EXPECT_NEAR(p.x, x + dt * vx, 1e-4);
    EXPECT_NEAR(p.y, y + dt * vy, 1e-4);
}

TEST_F(ParticleStream, AParticleOnAMassCentreIsNotPulledAndStaysFinite)
{
    for (GameState state : {Toy, Game}) {
        resetPlayfield(handFilledSpriteBank(), state);
        addParticle(0, 30);
        addMassAt(0, 30, 10);
        particleField->update(0.01f);
        const Vec2 v = particleField->velocities[0];
        EXPECT_EQ(v.x, 100.0f) << state;
        EXPECT_EQ(v.y, 0.0f) << state;
        EXPECT_TRUE(finite(particleField->positions[0])) << state;
        // The pull is skipped, not the wear.
        EXPECT_FLOAT_EQ(particleField->masses[0].size, state == Game ? 9.9f : 10.0f);
    }
}

TEST_F(ParticleStream, AVelocityPulledExactlyToZeroKeepsItsDirection)
{
    addParticle(0, 30);
    addMassAt(-1, 30, 8);  // pull 800 backwards: 800 x 0.125 cancels the 100
    particleField->update(0.125f);
    const Vec2 v = particleField->velocities[0];
    const Vec2 p = particleField->positions[0];
    EXPECT_EQ(v.x, 100.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(p.x, 0.125f * (12.5f - 6.25f) + 12.5f);
    EXPECT_EQ(p.y, 30.0f);
}

TEST_F(ParticleStream, RemovingAParticleKeepsTheOthersInOrder)
{
    for (int i = 0; i < 5; ++i)
        addParticle(static_cast<float>(i), 30, 100, 0, i % 2 == 0);
    particleField->removeParticle(1);
    ASSERT_EQ(particleField->positions.size(), 4u);
    const float xs[] = {0, 2, 3, 4};
    const bool tints[] = {true, true, false, true};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(particleField->positions[i].x, xs[i]);
        EXPECT_EQ(particleField->tints[i], tints[i]);
    }
}

TEST_F(ParticleStream, ARunningFieldAllocatesNothing)
{
    gameState = Game;
    addMassAt(-30, 37.5f, 40);
    addMassAt(20, 30, 30);
    auto point = std::make_shared<Formation>(Formation{0, 60, 0, 0, 0, spriteBank->rock1, false});
    for (Rock& rock : rockField->rocks) {
        if (rock.y > 50)
            rock.formation = point;
    }
    // From the first particle to a full stream and on: the room was made
    // when the field was built.
    const long before = allocations;
    for (int tick = 0; tick < 2000; ++tick) {
        particleField->update(0.001f);
        rockField->update(0.001f);
    }
    ASSERT_GT(particleField->positions.size(), 900u);
    EXPECT_EQ(allocations, before);
    ASSERT_FALSE(particleField->masses.empty());
    EXPECT_LT(particleField->masses[0].size, 40.0f) << "the stream should have worn it";
    EXPECT_LT(rockField->rockCount(), 500) << "rocks should have flown in";
}
