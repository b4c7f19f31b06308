#include "app/play_controls.h"

#include "app/game_flow.h"
#include "world/particle_field.h"
#include "world/playfield.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

void playPointerButton(float worldX, float worldY, bool isLeft, bool isRight, bool isDown)
{
    if (inPlay()) {
        if (isLeft && isDown && particleField->grabMass(worldX, worldY) == -1)
            rockField->startFormation(worldX, worldY);
        if (isLeft && !isDown)
            particleField->releaseMass();
        if (gameState == Toy && isRight && isDown)
            resetField();
    }
    if (gameState == GameOver && isRight && isDown)
        restartAfterGameOver();
}

void playPointerMoved(float worldX, float worldY)
{
    if (inPlay())
        particleField->pointerMoved(worldX, worldY);
}
