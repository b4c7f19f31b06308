#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/playfield_fixture.h"

namespace {

using Formations = PlayfieldTest;

// n free rocks on a circle around the point.
void ringOfRocks(Vec2 point, int n, double radius = 5)
{
    std::vector<Vec2> rocks;
    for (int i = 0; i < n; ++i) {
        double angle = 2 * M_PI * i / n;
        rocks.push_back(Vec2{static_cast<float>(point.x + radius * std::cos(angle)),
                             static_cast<float>(point.y + radius * std::sin(angle))});
    }
    placeRocks(rocks);
}

// n free rocks within a twentieth of a unit of the point: all arrive in the
// first update.
void rocksOnPoint(Vec2 point, int n)
{
    std::vector<Vec2> rocks;
    for (int i = 0; i < n; ++i)
        rocks.push_back(Vec2{point.x + 0.01f * static_cast<float>(i % 3), point.y + 0.04f});
    placeRocks(rocks);
}

}  // namespace

TEST_F(Formations, RecruitFreeRocksStrictlyWithin10UnitsEdgesIncluded)
{
    struct Case {
        Vec2 point;
        Vec2 rock;
        bool recruited;
    };
    const Case cases[] = {
        {{0, 30}, {10, 30}, false},  // exactly 10
        {{0, 30}, {0, 20}, false},
        {{0, 30}, {6, 38}, false},   // 6-8-10
        {{0, 30}, {9.99999f, 30}, true},
        {{45, 70}, {50, 70}, true},  // on the right edge
        {{45, 70}, {45, 75}, true},  // on the top edge
        {{-45, 5}, {-50, 5}, true},
        {{-45, 5}, {-45, 0}, true},
        {{45, 70}, {50.5f, 70}, false},  // off the field
        {{55, 70}, {49, 70}, true},      // the point itself is not tested
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), Toy);
        placeRocks({c.rock});
        rockField->startFormation(c.point.x, c.point.y);
        ASSERT_EQ(rockField->formations.size(), 1u);
        const Formation& f = *rockField->formations[0];
        EXPECT_EQ(f.pendingRocks, c.recruited ? 1 : 0) << c.rock.x << ", " << c.rock.y;
        EXPECT_EQ(rockField->rocks[0].formation != nullptr, c.recruited);
    }
}

TEST_F(Formations, StartGatheringWithASizeOf1Point2PerRockAndARockSprite)
{
    ringOfRocks({0, 30}, 8);
    rockField->startFormation(0, 30);
    const Formation& f = *rockField->formations[0];
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(f.y, 30.0f);
    EXPECT_EQ(f.pendingRocks, 8);
    float size = 0;
    for (int i = 0; i < 8; ++i)
        size += 1.2f;
    EXPECT_EQ(f.size, size);
    EXPECT_EQ(f.collapseTimer, -1.0f);
    EXPECT_FALSE(f.soundPlayed);
    EXPECT_TRUE(spriteBank->rock1 <= f.sprite && f.sprite <= spriteBank->rock5);

    // A second press there finds no free rock left.
    rockField->startFormation(0, 30);
    EXPECT_EQ(rockField->formations[1]->pendingRocks, 0);
    for (const Rock& rock : rockField->rocks)
        EXPECT_EQ(rock.formation, rockField->formations[0]);
}

TEST_F(Formations, CollapseOnceAboutAQuarterOfTheirRocksHaveArrived)
{
    const std::pair<int, int> arrivalsNeeded[] = {
        {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 3}, {12, 4}, {16, 4},
    };
    for (const auto& [rocks, needed] : arrivalsNeeded) {
        resetPlayfield(handFilledSpriteBank(), Toy);
        ringOfRocks({0, 30}, rocks);
        rockField->startFormation(0, 30);
        Formation& f = *rockField->formations[0];
        ASSERT_EQ(f.pendingRocks, rocks);
        testing::internal::CaptureStdout();
        int arrivals = 0;
        while (f.gathering() && arrivals < rocks) {
            rockArrived(f);
            ++arrivals;
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(arrivals, needed) << rocks << " rocks";
        EXPECT_EQ(f.collapseTimer, 0.0f);
    }
}

TEST_F(Formations, WriteOneConsoleLineWhenTheyBeginToCollapse)
{
    struct Case {
        Vec2 point;
        int rocks;
        std::string line;
    };
    const Case cases[] = {
        {{-12.5f, 40}, 5, "forming a new mass at -12.5, 40 with mass of 6\n"},
        {{10.25f, 33.3f}, 3, "forming a new mass at 10.25, 33.3 with mass of 3.6\n"},
        {{-0.125f, 0.5f}, 1, "forming a new mass at -0.125, 0.5 with mass of 1.2\n"},
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), Toy);
        rocksOnPoint(c.point, c.rocks);
        rockField->startFormation(c.point.x, c.point.y);
        testing::internal::CaptureStdout();
        rockField->update(0);  // every rock arrives; the line comes once
        rockField->update(0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(rockField->rockCount(), 0);
    }
}

TEST_F(Formations, ArrivalsAfterTheCollapseBeganOnlyCount)
{
    ringOfRocks({0, 30}, 4);
    rockField->startFormation(0, 30);
    Formation& f = *rockField->formations[0];
    testing::internal::CaptureStdout();
    for (int i = 0; i < 4; ++i)
        rockArrived(f);
    rockField->update(0.25f);
    EXPECT_EQ(f.pendingRocks, 0);
    EXPECT_EQ(f.collapseTimer, 0.25f);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("forming"), out.rfind("forming")) << out;
}

TEST_F(Formations, BecomeAMassInTheFirstUpdateThatBeginsWithTheCollapseDone)
{
    // 40 / d x 0.5 carries a rock at d = sqrt(20) onto the point in one step.
    ringOfRocks({20, 50}, 5, std::sqrt(20.0));
    rockField->startFormation(20, 50);
    auto f = rockField->formations[0];
    testing::internal::CaptureStdout();
    const float timerAfter[] = {0.5f, 1.0f, 1.5f};  // advanced in the update that starts it
    for (float expected : timerAfter) {
        rockField->update(0.5f);
        ASSERT_EQ(rockField->formations.size(), 1u);
        ASSERT_EQ(rockField->rockCount(), 0);
        EXPECT_EQ(f->collapseTimer, expected);
        EXPECT_TRUE(particleField->masses.empty());
    }
    testing::internal::GetCapturedStdout();
    rockField->update(0.5f);
    EXPECT_TRUE(rockField->formations.empty());
    ASSERT_EQ(particleField->masses.size(), 1u);
    const Mass& m = particleField->masses[0];
    EXPECT_EQ(m.x, 20.0f);
    EXPECT_EQ(m.y, 50.0f);
    EXPECT_EQ(m.size, f->size);
    EXPECT_EQ(m.sprite, static_cast<uint32_t>(f->sprite));
    // Born under the pointer it is handed, so its ring starts at once.
    EXPECT_TRUE(m.hovered);
    EXPECT_EQ(m.hoverTime, 0.0f);
}

TEST_F(Formations, CollapsesEndingTogetherAddTheirMassesInListOrder)
{
    placeRocks({{10, 35}});  // keeps the one at x = 10 gathering
    const float xs[] = {-30, -10, 10, 30};
    for (float x : xs)
        rockField->startFormation(x, 30);
    rockField->formations[0]->collapseTimer = 1.5f;
    rockField->formations[1]->collapseTimer = 1.6f;
    rockField->formations[3]->collapseTimer = 1.5f;
    rockField->update(0.01f);
    ASSERT_EQ(particleField->masses.size(), 3u);
    EXPECT_EQ(particleField->masses[0].x, -30.0f);
    EXPECT_EQ(particleField->masses[1].x, -10.0f);
    EXPECT_EQ(particleField->masses[2].x, 30.0f);
    ASSERT_EQ(rockField->formations.size(), 1u);
    EXPECT_EQ(rockField->formations[0]->x, 10.0f);
    EXPECT_TRUE(rockField->formations[0]->gathering());
}

TEST_F(Formations, AGatheringFormationNoRockBelongsToIsLetGoInTheNextUpdate)
{
    struct Case {
        const char* name;
        Vec2 point;
        std::vector<Vec2> rocks;
        int swallowed;  // of its rocks, before the update
        bool kept;
    };
    const std::vector<Vec2> three = {{5, 30}, {-5, 30}, {0, 35}};
    const Case cases[] = {
        {"no free rock within reach", {0, 30}, {{30, 30}}, 0, false},
        {"every rock swallowed", {0, 30}, three, 3, false},
        {"one rock left", {0, 30}, three, 2, true},
        {"its point off the field, its rocks still", {55, 30}, {{49, 30}}, 0, true},
    };
    for (const Case& c : cases) {
        resetPlayfield(handFilledSpriteBank(), Game);
        placeRocks(c.rocks);
        rockField->startFormation(c.point.x, c.point.y);
        for (int i = 0; i < c.swallowed; ++i)
            rockField->removeRock(0);
        rockField->update(0.016f);
        EXPECT_EQ(rockField->formations.size(), c.kept ? 1u : 0u) << c.name;
        for (const auto& f : rockField->formations)
            EXPECT_TRUE(f->gathering()) << c.name;
    }
}

// Each empty press still draws its formation's sprite, so the random sequence
// after them is that of a run that takes the same draws and keeps nothing.
TEST_F(Formations, EmptyPressesLeaveNoRecordButTakeTheirRandomDraws)
{
    constexpr int presses = 1000;
    auto afterThePresses = [](bool pressing) {
        resetPlayfield(handFilledSpriteBank(), Toy);
        placeRocks({{30, 30}});
        for (int i = 0; i < presses; ++i) {
            if (pressing) {
                rockField->startFormation(0, 30);
                rockField->update(0.016f);
                EXPECT_TRUE(rockField->formations.empty()) << "press " << i;
            } else {
                randomIntInRange(spriteBank->rock1, spriteBank->rock5 + 1);
            }
        }
        rockField->startFormation(30, 30);
        std::vector<int32_t> draws = {rockField->formations.back()->sprite};
        for (int i = 0; i < 8; ++i)
            draws.push_back(randomBelow(1000000));
        return draws;
    };
    std::vector<int32_t> drawsTaken = afterThePresses(false);
    EXPECT_EQ(afterThePresses(true), drawsTaken);
    EXPECT_EQ(rockField->rocks[0].formation, rockField->formations.back());
}

TEST_F(Formations, ACollapseEndingDuringADragMovesTheHeldMassToItsPoint)
{
    addMassAt(0, 70, 20);
    ASSERT_EQ(particleField->grabMass(1, 70), 0);
    placeRocks({});
    rockField->startFormation(-30, 20);
    rockField->formations[0]->collapseTimer = 1.5f;
    rockField->update(0.01f);
    ASSERT_EQ(particleField->masses.size(), 2u);
    EXPECT_EQ(particleField->masses[0].x, -31.0f);
    EXPECT_EQ(particleField->masses[0].y, 20.0f);
    EXPECT_FALSE(particleField->masses[1].hovered) << "a drag runs no hover test";
}
