// The digest the soak writes per tick for comparing two machines' play: it
// must take values as little-endian bytes on any host, and tell apart two
// playfields one bit of one float apart.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/playfield_digest.h"
#include "tests/playfield_fixture.h"

namespace {

// Byte-at-a-time 64-bit FNV-1a, written apart from PlayfieldDigest so that the two can disagree.
// The xor comes before the multiply, products wrap modulo 2^64, and a count of zero returns the
// starting value.
uint64_t fnv1a(const unsigned char* bytes, size_t count)
{
    uint64_t value = 14695981039346656037ull;
    for (size_t i = 0; i < count; ++i) {
        value ^= bytes[i];
        value *= 1099511628211ull;
    }
    return value;
}

TEST(PlayfieldDigestBytes, AWordGoesInLowByteFirst)
{
    PlayfieldDigest digest;
    digest.add(uint32_t{0x04030201});
    const unsigned char littleEndian[] = {1, 2, 3, 4};
    EXPECT_EQ(digest.value, fnv1a(littleEndian, sizeof littleEndian));
}

TEST(PlayfieldDigestBytes, AFloatGoesInAsItsBitPattern)
{
    PlayfieldDigest digest;
    digest.add(1.0f);  // 0x3f800000
    const unsigned char littleEndian[] = {0x00, 0x00, 0x80, 0x3f};
    EXPECT_EQ(digest.value, fnv1a(littleEndian, sizeof littleEndian));
}

class PlayfieldDigestOfField : public ::testing::Test {
protected:
    // Starts in Game rather than the Toy state of PlayfieldTest; the hand-filled bank goes in
    // before any rock or mass asks it for a sprite.
    void SetUp() override { resetPlayfield(handFilledSpriteBank(), Game); }
    void TearDown() override { releasePlayfield(); }
};

TEST_F(PlayfieldDigestOfField, OneBitOfOneFloatAnywhereChangesIt)
{
    addParticle(-40, 2);
    addMassAt(10, 5, 8);
    placeRocks({{20, -10}, {30, 15}});
    const uint64_t before = PlayfieldDigest::ofPlayfield();
    EXPECT_EQ(PlayfieldDigest::ofPlayfield(), before) << "the digest reads nothing but the playfield";

    float* fields[] = {&particleField->positions[0].y, &particleField->velocities[0].x,
                       &particleField->masses[0].size, &rockField->rocks[1].heading};
    for (float* field : fields) {
        // Each float moves to its nearest neighbour upwards, so a y of 2 goes from 0x40000000 to
        // 0x40000001, and is put back before the next one is tried.
        const float kept = *field;
        *field = std::nextafter(kept, 1e9f);
        EXPECT_NE(PlayfieldDigest::ofPlayfield(), before);
        *field = kept;
    }
    // Proves that every field was restored, so the difference below comes from the score alone.
    EXPECT_EQ(PlayfieldDigest::ofPlayfield(), before);
    score += 1;
    EXPECT_NE(PlayfieldDigest::ofPlayfield(), before);
}

}  // namespace
