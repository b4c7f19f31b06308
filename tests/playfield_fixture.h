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

#include "resources/audio_output.h"
#include "resources/sound_bank.h"

#include "resources/sprite_bank.h"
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

// Effects play on SDL's dummy output from a long silent sample, so a playback
// that has started is still running when the test counts it.
inline void writeSilentWav(const std::string& path, uint32_t seconds)
{
    const uint32_t rate = 8000;  // frames per second, 8-bit mono
    const uint32_t dataBytes = rate * seconds;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    out.write("data", 4);
    u32(dataBytes);
    std::string silence(dataBytes, static_cast<char>(128));
    out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

inline void openCountableEffects()
{
    static bool loaded = false;
    if (loaded)
        return;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(openAudioOutput()) << "SDL's dummy audio output should always open";
    std::string path = ::testing::TempDir() + "orbivane_silence.wav";
    writeSilentWav(path, 60);
    auto& sounds = SoundBank::instance();
    for (int32_t effect = Implosion; effect <= Plink; ++effect) {
        sounds.samples[static_cast<size_t>(effect)] = loadSample(path.c_str());
        ASSERT_NE(sounds.samples[static_cast<size_t>(effect)], 0u) << "effect " << effect;
    }
    loaded = true;
}

inline int effectsPlaying() { return samplesPlaying(); }

inline void stopEffects() { stopSamples(); }
