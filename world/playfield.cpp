#include "world/playfield.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "world/particle_field.h"
#include "world/play_constants.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

namespace {

// A speck of a mass that only a lucky particle would ever wear away must not
// hold a game open while nothing on screen says why. Toy masses never wear,
// so there every mass counts.
bool aMassCanLast()
{
    const std::vector<Mass>& masses = particleField->masses;
    if (gameState != Game)
        return !masses.empty();
    return std::any_of(masses.begin(), masses.end(),
                       [](const Mass& m) { return m.size >= smallestMassSize; });
}

}  // namespace

void stepPlayfield(float seconds)
{
    particleField->update(seconds);
    endPlayWhenFieldIsSpent();
    rockField->update(seconds);
}

void endPlayWhenFieldIsSpent()
{
    if (!aMassCanLast() && rockField->rockCount() <= gameOverRockCount)
        gameState = GameOver;
}

void resetField()
{
    particleField->clearMasses();
    rockField.reset();  // the old field goes before the new one is laid out
    rockField = std::make_unique<RockField>();
}
