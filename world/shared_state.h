#pragma once
// What every subsystem of the game shares: the game state machine, the score,
// the Shift flag of a drag, and the three handles that own the play objects.

#include <cstdint>
#include <memory>

struct Vec2 {
    float x;
    float y;
};

enum GameState : int32_t {
    Title = 0,
    Choice = 1,
    ToyInstructions = 2,
    GameInstructions = 3,
    Game = 4,
    Toy = 5,
    GameOver = 6,
};

extern GameState gameState;
extern int32_t score;   // -1 until the first target of the first game; shown x100
extern bool shiftHeld;  // Shift alone held during the last move with a button down

struct SpriteBank;
struct ParticleField;
struct RockField;

// Filled by the initialisation in this order; released in reverse by the
// teardown (app/start_up.cpp). rockField is replaced by the toy reset and
// the restart.
extern std::unique_ptr<SpriteBank> spriteBank;
extern std::unique_ptr<ParticleField> particleField;
extern std::unique_ptr<RockField> rockField;
