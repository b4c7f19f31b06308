// How long one world tick takes: ParticleField::update then RockField::update
// with a full stream of 1000 particles, the 500 rocks and 0, 5 or 20 masses.
// Headless: the sprite ids are filled by hand, so no GL context is needed.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "resources/sprite_bank.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

namespace {

constexpr float millisecond = 0.001f;  // seconds: one birth per tick keeps the stream full
constexpr int warmUpTicks = 1500;      // enough for the stream to reach its 1000 particles
constexpr float massSize = 12;         // world units

std::unique_ptr<SpriteBank> headlessSpriteBank()
{
    auto bank = std::make_unique<SpriteBank>(SpriteBank::Unloaded{});
    bank->particle = 1;
    bank->selector = 2;
    bank->goal = 3;
    bank->field = 4;
    bank->disk = 5;
    bank->splosion = 6;
    bank->rock1 = 10;
    bank->rock2 = 11;
    bank->rock3 = 12;
    bank->rock4 = 13;
    bank->rock5 = 14;
    return bank;
}

// Toy, so the masses neither wear away nor end the game while they are timed.
void setUpField(int masses)
{
    needsSeed = false;
    std::srand(1);
    gameState = Toy;
    rockField.reset();
    particleField.reset();
    spriteBank = headlessSpriteBank();
    particleField = std::make_unique<ParticleField>();
    rockField = std::make_unique<RockField>();
    for (int i = 0; i < masses; ++i) {
        float x = -40 + 100.0f * static_cast<float>(i) / static_cast<float>(masses > 1 ? masses : 1);
        float y = (i % 2 == 0) ? 30.0f : 45.0f;
        particleField->addMass(x, y, massSize, static_cast<uint32_t>(spriteBank->rock1));
    }
    for (int tick = 0; tick < warmUpTicks; ++tick) {
        particleField->update(millisecond);
        rockField->update(millisecond);
    }
}

void worldTick(benchmark::State& state)
{
    setUpField(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        particleField->update(millisecond);
        rockField->update(millisecond);
    }
    state.counters["particles"] = static_cast<double>(particleField->positions.size());
    state.counters["rocks"] = rockField->rockCount();
    state.counters["masses"] = static_cast<double>(particleField->masses.size());
    rockField.reset();
    particleField.reset();
    spriteBank.reset();
}

}  // namespace

BENCHMARK(worldTick)->ArgName("masses")->Arg(0)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);
