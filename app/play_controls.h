#pragma once
// The play controls: what pointer events do on the playfield.

void playPointerButton(float worldX, float worldY, bool isLeft, bool isRight, bool isDown);
void playPointerMoved(float worldX, float worldY);

// Throws away every mass and the rock field with its formations, and lays
// out a fresh rock field. Particles and targets stay. The toy's right press
// and the restart after a game over both start from it.
void resetField();
