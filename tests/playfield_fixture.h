#pragma once
// Shared by the playfield tests: every global the playfield reads reset before
// each test, a fixed random sequence, sprite ids filled by hand so the logic
// runs without GL, and effect playbacks that a test can count.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "resources/sprite_bank.h"
#include "sound/audio_output.h"
#include "sound/sound_bank.h"
#include "tests/pulled_sound.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

constexpr unsigned playfieldSeed = 20240617;

// Ids no GL call ever sees in headless tests; the five rock ids consecutive.
inline std::unique_ptr<SpriteBank> handFilledSpriteBank(int32_t firstList = 100)
{
    auto bank = std::make_unique<SpriteBank>(SpriteBank::Unloaded{});
    int32_t* const slots[] = {&bank->red,      &bank->blue,     &bank->green,    &bank->gray,
                              &bank->white,    &bank->black,    &bank->particle, &bank->mass,
                              &bank->field,    &bank->disk,     &bank->splosion, &bank->selector,
                              &bank->goal,     &bank->rock1,    &bank->rock2,    &bank->rock3,
                              &bank->rock4,    &bank->rock5};
    int32_t id = firstList;
    for (int32_t* slot : slots)
        *slot = id++;
    return bank;
}

// A fresh particle field and rock field (500 rocks) over the given bank.
inline void resetPlayfield(std::unique_ptr<SpriteBank> bank, GameState state)
{
    needsSeed = false;
    std::srand(playfieldSeed);
    gameState = state;
    score = -1;
    shiftHeld = false;
    rockField.reset();
    particleField.reset();
    spriteBank = std::move(bank);
    particleField = std::make_unique<ParticleField>();
    rockField = std::make_unique<RockField>();
}

inline void releasePlayfield()
{
    rockField.reset();
    particleField.reset();
    spriteBank.reset();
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
