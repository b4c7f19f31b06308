#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "world/numeric.h"

namespace {

// Every test seeds the generator itself, so none depends on the time.
class RandomHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        needsSeed = false;
        std::srand(1234);
    }
};

std::vector<int> nextRawValues(unsigned seed, int count)
{
    std::srand(seed);
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(std::rand());
    return values;
}

}  // namespace

TEST(DistanceSquared, IsSymmetricAndUnrooted)
{
    EXPECT_DOUBLE_EQ(distanceSquared(3, 4, 0, 0), 25.0);
    EXPECT_DOUBLE_EQ(distanceSquared(0, 0, 3, 4), 25.0);
    EXPECT_DOUBLE_EQ(distanceSquared(-1.5, 2, -1.5, 2), 0.0);
}

TEST(AngleConversions, UseTheDoublePrecisionFactors)
{
    EXPECT_DOUBLE_EQ(radiansToDegrees(1.0f), 57.29577951308232);
    EXPECT_DOUBLE_EQ(degreesToRadians(45.0f), 45.0 * 0.017453292519943295);
    EXPECT_NEAR(radiansToDegrees(static_cast<float>(degreesToRadians(30.0f))), 30.0, 1e-5);
}

TEST_F(RandomHelpers, DegenerateRangesReturnTheirBoundWithoutDrawing)
{
    struct Case {
        int32_t result;
        int32_t expected;
    };
    const int firstValue = nextRawValues(77, 1)[0];
    std::srand(77);
    const Case cases[] = {
        {randomIntInRange(7, 7), 7},
        {randomIntInRange(7, 3), 7},
        {randomBelow(0), 0},
        {randomBelow(-5), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected);
    // None of them consumed a value: the generator is where srand(77) left it.
    EXPECT_EQ(std::rand(), firstValue);
}

TEST_F(RandomHelpers, IntegerDrawsStayInsideTheHalfOpenRange)
{
    for (int i = 0; i < 2000; ++i) {
        int32_t value = randomIntInRange(14, 19);
        EXPECT_GE(value, 14);
        EXPECT_LE(value, 18);
        int32_t below = randomBelow(10);
        EXPECT_GE(below, 0);
        EXPECT_LT(below, 10);
    }
}

TEST_F(RandomHelpers, FloatDrawUsesTheSinglePrecisionStep)
{
    const unsigned seed = 99;
    const int draws = 500;
    std::vector<int> raw = nextRawValues(seed, draws);
    std::srand(seed);
    for (int i = 0; i < draws; ++i) {
        int step = raw[i] % 10000;
        float expected = static_cast<float>(step * static_cast<double>(0.0001f) * 75.0 + 0.0);
        ASSERT_EQ(randomFloatInRange(0.0f, 75.0f), expected) << "draw " << i;
    }
}

TEST_F(RandomHelpers, FloatDrawNeverReachesTheUpperBound)
{
    for (int i = 0; i < 20000; ++i) {
        float value = randomFloatInRange(-50.0f, 50.0f);
        ASSERT_GE(value, -50.0f);
        ASSERT_LT(value, 50.0f);
    }
}

TEST_F(RandomHelpers, EmptyFloatRangeStillDrawsOneValue)
{
    const int secondValue = nextRawValues(5, 2)[1];
    std::srand(5);
    EXPECT_EQ(randomFloatInRange(5.0f, 5.0f), 5.0f);
    EXPECT_EQ(std::rand(), secondValue);
}

TEST(RandomSeeding, HappensOnceAtTheFirstDraw)
{
    needsSeed = true;
    randomBelow(0);
    EXPECT_FALSE(needsSeed);
    // Seeded from the clock, not reseeded by later draws: a sequence we start
    // by hand stays ours.
    std::srand(31);
    int32_t first = randomBelow(1000);
    std::srand(31);
    EXPECT_EQ(std::rand() % 1000, first);
}

TEST(VectorHelpers, NormalizeThenScale)
{
    float x = 3, y = 4, z = 0;
    normalize3(x, y, z);
    EXPECT_FLOAT_EQ(x, 0.6f);
    EXPECT_FLOAT_EQ(y, 0.8f);
    EXPECT_EQ(z, 0.0f);
    scale3(x, y, z, 2.0f);
    EXPECT_FLOAT_EQ(x, 1.2f);
    EXPECT_FLOAT_EQ(y, 1.6f);
    EXPECT_EQ(z, 0.0f);
}
