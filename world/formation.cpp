#include "world/formation.h"

#include <GL/gl.h>

#include <iostream>

#include "resources/sprite_bank.h"
#include "sound/sound_bank.h"
#include "world/mass.h"
#include "world/shared_state.h"
#include "world/sprite_drawing.h"

namespace {

// Kept single precision: with the float rock sizes they decide which
// arrival starts the collapse, about a quarter of the recruited rocks.
constexpr float sizePerRock = 0.8333333f;
constexpr float collapseFraction = 0.75f;
constexpr double implosionTime = 1;    // seconds the field image shrinks onto the point
constexpr double explosionSpeed = 2;   // the explosion runs its course in half a second
constexpr double fieldScale = 2;       // images drawn at up to twice the size

}  // namespace

void rockArrived(Formation& formation)
{
    --formation.pendingRocks;
    if (!formation.gathering())
        return;
    double threshold = static_cast<double>(formation.size) * sizePerRock * collapseFraction;
    if (threshold >= formation.pendingRocks)
        beginCollapse(formation);
}

// The one line the game writes; flushed so it shows at once through a pipe.
void beginCollapse(Formation& formation)
{
    std::cout << "forming a new mass at " << formation.x << ", " << formation.y
              << " with mass of " << formation.size << '\n'
              << std::flush;
    formation.collapseTimer = 0;
}

void Formation::draw()
{
    if (gathering())
        return;
    beginSpriteDrawing();
    if (collapseTimer < implosionTime)
        drawImplosion();
    else if (collapseTimer < collapseTime)
        drawExplosion();
    endSpriteDrawing();
}

// The field image shrinks from twice the size onto the point while it fades in.
void Formation::drawImplosion()
{
    // The one state a draw changes: the sound starts on the first frame drawn.
    if (!soundPlayed) {
        soundPlayed = true;
        SoundBank::instance().playEffect(Implosion);
    }
    float c = static_cast<float>(1.0 - collapseTimer);
    glColor4f(1, 1, 1, static_cast<float>(1.0 - c));
    float scale = static_cast<float>(fieldScale * c * size);
    drawSpriteAt(spriteBank->field, x, y, scale, scale);
}

// The disk and the burst grow out while they fade; the mass's own sprite grows
// in their middle from red to white.
void Formation::drawExplosion() const
{
    float c = static_cast<float>((collapseTimer - implosionTime) * explosionSpeed);
    glColor4f(1, 1, 1, static_cast<float>(1.0 - c));
    float scale = static_cast<float>(fieldScale * c * size);
    glPushMatrix();
    glTranslatef(x, y, 0);
    glScalef(scale, scale, 1);
    glCallList(static_cast<GLuint>(spriteBank->disk));
    glCallList(static_cast<GLuint>(spriteBank->splosion));
    glPopMatrix();
    glColor4f(1, c, c, 1);
    float massScale = static_cast<float>(c * size * massSpriteScale);
    drawSpriteAt(sprite, x, y, massScale, massScale);
}
