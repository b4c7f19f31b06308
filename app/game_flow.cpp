#include "app/game_flow.h"

#include <algorithm>
#include <vector>

#include "app/play_controls.h"
#include "world/particle_field.h"
#include "world/play_constants.h"
#include "world/rock_field.h"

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

void startAtTitle() { gameState = Title; }

bool pressOnMenus(double x, double y)
{
    switch (gameState) {
    case Title:
        gameState = Choice;
        return true;
    case Choice:
        if (gameButtonRegion.contains(x, y))
            gameState = GameInstructions;
        else if (toyButtonRegion.contains(x, y))
            gameState = ToyInstructions;
        return false;
    case GameInstructions:
        gameState = Game;
        return true;
    case ToyInstructions:
        gameState = Toy;
        return true;
    default:
        return false;
    }
}

void endPlayWhenFieldIsSpent()
{
    if (!aMassCanLast() && rockField->rockCount() <= gameOverRockCount)
        gameState = GameOver;
}

void restartAfterGameOver()
{
    resetField();
    gameState = Game;
    score = 0;
}

std::optional<ScreenImage> screenShownIn(GameState state)
{
    switch (state) {
    case Title:
        return ScreenImage::Title;
    case Choice:
        return ScreenImage::Choice;
    case ToyInstructions:
        return ScreenImage::ToyInstructions;
    case GameInstructions:
        return ScreenImage::GameInstructions;
    default:
        return std::nullopt;
    }
}
