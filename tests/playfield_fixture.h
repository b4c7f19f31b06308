#pragma once
// Shared by the playfield tests: a fresh playfield before each test
// (tests/fresh_playfield.h) from one fixed random sequence, and effect
// playbacks that a test can count.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sound/audio_output.h"
#include "sound/sound_bank.h"
#include "tests/fresh_playfield.h"
#include "tests/pulled_sound.h"

constexpr unsigned playfieldSeed = 20240617;

// A fresh playfield over the given bank; the old fields go before the bank
// they drew with.
inline void resetPlayfield(std::unique_ptr<SpriteBank> bank, GameState state)
{
    rockField.reset();
    particleField.reset();
    spriteBank = std::move(bank);
    freshPlayfield(state, playfieldSeed);
}

inline void addParticle(float x, float y, float vx = 100, float vy = 0, bool green = true)
{
    ParticleField& field = *particleField;
    field.positions.push_back(Vec2{x, y});
    field.velocities.push_back(Vec2{vx, vy});
    field.tints.push_back(green);
}

// Replaces the 500 random rocks by free rocks at the given points, in order.
inline void placeRocks(const std::vector<Vec2>& points)
{
    rockField->rocks.clear();
    for (const Vec2& p : points)
        rockField->rocks.push_back(Rock{p.x, p.y, 0, spriteBank->rock1, nullptr});
}

inline Mass& addMassAt(float x, float y, float size)
{
    particleField->addMass(x, y, size, static_cast<uint32_t>(spriteBank->rock1));
    return particleField->masses.back();
}

class PlayfieldTest : public ::testing::Test {
protected:
    void SetUp() override { resetPlayfield(handFilledSpriteBank(), Toy); }
    void TearDown() override { releasePlayfield(); }
};

// Effects play on outputs nobody pulls, so a playback that has started is
// still sounding when the test counts it.
inline void openCountableEffects()
{
    static bool loaded = false;
    static soundtest::TempDir dir;
    if (loaded)
        return;
    ASSERT_TRUE(soundtest::openPulledOutput());
    std::string path = dir.file("silence.wav");
    soundtest::writeWav(path, soundtest::Samples(soundtest::framesOf(0.1) * 2, 0));
    auto& sounds = SoundBank::instance();
    for (int32_t effect = Implosion; effect <= Plink; ++effect) {
        sounds.samples[static_cast<size_t>(effect)] = loadSample(path.c_str());
        ASSERT_NE(sounds.samples[static_cast<size_t>(effect)], 0u) << "effect " << effect;
    }
    loaded = true;
}

inline int effectsPlaying() { return samplesPlaying(); }

inline void stopEffects() { stopSamples(); }
