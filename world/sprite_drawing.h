#pragma once
// The GL state every playfield sprite is drawn under, set and taken back by
// each self-contained draw so the draws can run in any order.

#include <GL/gl.h>

#include <cstdint>

inline void beginSpriteDrawing()
{
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);  // fully transparent texels leave no trace
    glMatrixMode(GL_MODELVIEW);
}

inline void endSpriteDrawing()
{
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
}

// Draws a unit-square sprite centred at (x, y), scaled to width x height.
inline void drawSpriteAt(int32_t list, float x, float y, float width, float height)
{
    glPushMatrix();
    glTranslatef(x, y, 0);
    glScalef(width, height, 1);
    glCallList(static_cast<GLuint>(list));
    glPopMatrix();
}
