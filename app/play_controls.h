#pragma once
// The play controls: what pointer events do on the playfield.

void playPointerButton(float worldX, float worldY, bool isLeft, bool isRight, bool isDown);
void playPointerMoved(float worldX, float worldY);
