#pragma once
// Placing a sprite on the playfield. The GL state every sprite is drawn
// under (beginSpriteDrawing, endSpriteDrawing) comes with the sprites.

#include <GL/gl.h>

#include <cstdint>

#include "resources/sprite_bank.h"

// Draws a unit-square sprite centred at (x, y), scaled to width x height.
inline void drawSpriteAt(int32_t list, float x, float y, float width, float height)
{
    glPushMatrix();
    glTranslatef(x, y, 0);
    glScalef(width, height, 1);
    glCallList(static_cast<GLuint>(list));
    glPopMatrix();
}
