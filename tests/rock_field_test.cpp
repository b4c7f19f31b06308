#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/playfield_fixture.h"

namespace {

using Rocks = PlayfieldTest;

// A formation record outside the list and already collapsing, so the rocks
// linked to it fly and arrive with no further effect.
std::shared_ptr<Formation> pointAt(float x, float y)
{
    return std::make_shared<Formation>(Formation{x, y, 0, 0, 0, spriteBank->rock1, false});
}

// A rock linked by hand, so it may lie anywhere relative to the point.
Rock& linkedRock(float x, float y, const std::shared_ptr<Formation>& formation)
{
    rockField->rocks.push_back(Rock{x, y, 0, spriteBank->rock1, formation});
    ++formation->pendingRocks;
    return rockField->rocks.back();
}

}  // namespace

TEST_F(Rocks, ANewFieldHoldsFiveHundredStillRocksOnTheField)
{
    ASSERT_EQ(rockField->rockCount(), 500);
    for (const Rock& rock : rockField->rocks) {
        EXPECT_TRUE(-50 <= rock.x && rock.x <= 49.99f) << rock.x;
        EXPECT_TRUE(0 <= rock.y && rock.y <= 74.9925f) << rock.y;
        EXPECT_TRUE(spriteBank->rock1 <= rock.sprite && rock.sprite <= spriteBank->rock5);
        EXPECT_EQ(rock.heading, 0.0f);
        EXPECT_FALSE(rock.formation);
    }
    EXPECT_TRUE(rockField->formations.empty());
}

TEST_F(Rocks, EachRockDrawsItsPlaceThenItsSprite)
{
    std::srand(7);
    std::vector<Rock> expected;
    for (int i = 0; i < 3; ++i) {
        Rock rock{};
        rock.x = randomFloatInRange(-50, 50);
        rock.y = randomFloatInRange(0, 75);
        rock.sprite = randomIntInRange(spriteBank->rock1, spriteBank->rock5 + 1);
        expected.push_back(rock);
    }
    std::srand(7);
    RockField field;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(field.rocks[i].x, expected[i].x) << i;
        EXPECT_EQ(field.rocks[i].y, expected[i].y) << i;
        EXPECT_EQ(field.rocks[i].sprite, expected[i].sprite) << i;
    }
}

TEST_F(Rocks, FreeRocksNeverMove)
{
    const std::vector<Rock> before = rockField->rocks;
    for (int i = 0; i < 100; ++i)
        rockField->update(0.12f);
    ASSERT_EQ(rockField->rocks.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(rockField->rocks[i].x, before[i].x);
        EXPECT_EQ(rockField->rocks[i].y, before[i].y);
        EXPECT_EQ(rockField->rocks[i].heading, 0.0f);
    }
}

TEST_F(Rocks, ARecruitedRockFliesAtFortyOverItsDistanceAlongTheSlope)
{
    struct Case {
        Vec2 offset;  // of the rock from the point (0, 30)
        Vec2 moved;   // after one step of 0.1 s
        float heading;
    };
    const Case cases[] = {
        {{-10, 0}, {0.4f, 0}, 0},
        {{10, 0}, {-0.4f, 0}, 0},      // the slope hides the direction
        {{0, -10}, {0, 0.4f}, 90},
        {{0, 10}, {0, -0.4f}, -90},
        {{-3, -4}, {0.48f, 0.64f}, 53.130102f},
        {{1, 0}, {-4, 0}, 0},          // 40 units per second at 1 unit: overshoots
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), Toy);
        rockField->rocks.clear();
        auto point = pointAt(0, 30);
        linkedRock(c.offset.x, 30 + c.offset.y, point);
        rockField->update(0.1f);
        ASSERT_EQ(rockField->rockCount(), 1);
        const Rock& rock = rockField->rocks[0];
        EXPECT_NEAR(rock.x, c.offset.x + c.moved.x, 1e-5) << c.offset.x << ", " << c.offset.y;
        EXPECT_NEAR(rock.y, 30 + c.offset.y + c.moved.y, 1e-5) << c.offset.x << ", " << c.offset.y;
        EXPECT_NEAR(rock.heading, c.heading, 1e-4) << c.offset.x << ", " << c.offset.y;
    }
}

TEST_F(Rocks, ARockOfAFormationOutsideTheFieldNeitherMovesNorTurns)
{
    rockField->rocks.clear();
    linkedRock(45, 30, pointAt(50.5f, 33));
    rockField->update(0.1f);
    EXPECT_EQ(rockField->rocks[0].x, 45.0f);
    EXPECT_EQ(rockField->rocks[0].y, 30.0f);
    EXPECT_EQ(rockField->rocks[0].heading, 0.0f);
}

TEST_F(Rocks, ARockArrivesWithinATenthOfAUnit)
{
    struct Case {
        Vec2 offset;
        bool arrives;
    };
    const Case cases[] = {
        {{0.09f, 0}, true}, {{0, -0.09f}, true}, {{0.06f, 0.07f}, true},
        {{0.11f, 0}, false}, {{0, 0.11f}, false}, {{0.08f, 0.07f}, false},
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), Toy);
        rockField->rocks.clear();
        auto point = pointAt(0, 30);
        linkedRock(c.offset.x, 30 + c.offset.y, point);
        rockField->update(0);  // a step of 0 ends where it began
        EXPECT_EQ(rockField->rockCount(), c.arrives ? 0 : 1) << c.offset.x << ", " << c.offset.y;
        EXPECT_EQ(point->pendingRocks, c.arrives ? 0 : 1);
    }
}

TEST_F(Rocks, NeighboursArrivingTogetherAreBothRemovedAndTheOthersSteppedOnce)
{
    rockField->rocks.clear();
    auto point = pointAt(0, 30);
    linkedRock(-5, 30, point);
    // 40 / d x 0.01 carries a rock at d = sqrt(0.4) onto the point.
    linkedRock(-0.6324f, 30, point);
    linkedRock(0, 30.6324f, point);
    linkedRock(0, 25, point);
    rockField->update(0.01f);
    ASSERT_EQ(rockField->rockCount(), 2);
    EXPECT_NEAR(rockField->rocks[0].x, -5 + 0.08, 1e-6);  // 40 / 5 x 0.01
    EXPECT_NEAR(rockField->rocks[1].y, 25 + 0.08, 1e-6);
    EXPECT_EQ(point->pendingRocks, 2);
}

TEST_F(Rocks, RemovingARockKeepsTheOthersInOrder)
{
    const std::vector<Rock> before = rockField->rocks;
    rockField->removeRock(10);
    ASSERT_EQ(rockField->rockCount(), 499);
    EXPECT_EQ(rockField->rocks[9].x, before[9].x);
    for (size_t i = 10; i < 499; ++i)
        EXPECT_EQ(rockField->rocks[i].x, before[i + 1].x) << i;
}

TEST_F(Rocks, ARockOnItsFormationsPointArrivesWithoutNaN)
{
    placeRocks({{10, 20}, {14, 20}});
    rockField->startFormation(10, 20);
    auto formation = rockField->formations[0];
    ASSERT_EQ(formation->pendingRocks, 2);
    testing::internal::CaptureStdout();
    rockField->update(0.016f);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(rockField->rockCount(), 1);
    const Rock& left = rockField->rocks[0];
    EXPECT_TRUE(std::isfinite(left.x) && std::isfinite(left.y) && std::isfinite(left.heading));
    EXPECT_EQ(formation->pendingRocks, 1);
}

TEST_F(Rocks, RocksOfACollapsedFormationFlyOnAndArriveWithoutEffect)
{
    placeRocks({{0, 21}});
    rockField->startFormation(0, 30);
    std::weak_ptr<Formation> first = rockField->formations[0];
    rockField->formations[0]->collapseTimer = 1.5f;  // its collapse is over
    rockField->update(0.001f);
    ASSERT_TRUE(rockField->formations.empty());
    ASSERT_EQ(particleField->masses.size(), 1u);

    // The rock still holds its formation and still flies to its point.
    ASSERT_EQ(rockField->rockCount(), 1);
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(rockField->rocks[0].formation, first.lock());
    rockField->update(0.1f);
    EXPECT_GT(rockField->rocks[0].y, 21.0f);

    // A new formation at the same point neither recruits it nor counts it.
    rockField->startFormation(0, 30);
    auto second = rockField->formations[0];
    EXPECT_EQ(second->pendingRocks, 0);
    for (int i = 0; i < 2000 && rockField->rockCount() > 0; ++i)
        rockField->update(0.05f);
    EXPECT_EQ(rockField->rockCount(), 0);
    EXPECT_EQ(second->pendingRocks, 0);
    EXPECT_TRUE(second->gathering());
    EXPECT_EQ(particleField->masses.size(), 1u);
    EXPECT_TRUE(first.expired()) << "the record goes with the last rock that refers to it";
}
