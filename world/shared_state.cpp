#include "world/shared_state.h"

#include "resources/sprite_bank.h"
#include "world/particle_field.h"
#include "world/rock_field.h"

GameState gameState = Title;
int32_t score = -1;
bool shiftHeld = false;

std::unique_ptr<SpriteBank> spriteBank;
std::unique_ptr<ParticleField> particleField;
std::unique_ptr<RockField> rockField;
