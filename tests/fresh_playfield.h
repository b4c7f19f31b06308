#pragma once
// A fresh playfield from nothing, shared by the playfield tests and the
// benchmarks: every global the playfield reads reset, a given random
// sequence, and sprite ids filled by hand so the logic runs without GL.
// Needs neither the test framework nor a window.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "resources/sprite_bank.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

// Ids no GL call ever sees in headless runs; the five rock ids consecutive.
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

// A fresh particle field and rock field (500 rocks) over the sprite bank
// already in place, in state, the random sequence started from seed.
inline void freshPlayfield(GameState state, unsigned seed)
{
    needsSeed = false;
    std::srand(seed);
    gameState = state;
    score = -1;
    shiftHeld = false;
    rockField.reset();
    particleField.reset();
    particleField = std::make_unique<ParticleField>();
    rockField = std::make_unique<RockField>();
}

// In reverse: the fields draw with the bank.
inline void releasePlayfield()
{
    rockField.reset();
    particleField.reset();
    spriteBank.reset();
}
