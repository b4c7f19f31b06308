#include "app/game_flow.h"

#include "world/playfield.h"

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

void restartAfterGameOver()
{
    resetField();
    gameState = Game;
    score = 0;
}

bool inPlay() { return gameState == Game || gameState == Toy; }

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
