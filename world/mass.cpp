#include "world/mass.h"

#include <GL/gl.h>

#include "resources/sprite_bank.h"
#include "sound/sound_bank.h"
#include "world/play_constants.h"
#include "world/shared_state.h"
#include "world/sprite_drawing.h"

namespace {

constexpr double coreFraction = 0.027;  // core radius^2 in units of sizeSquared (~0.1643 x size)
// Kept single precision: sizes are floats worn by this exact step, and a
// mass of 5.1 must wear to exactly 5 (and stay).
constexpr float erosionStep = 0.1f;      // world units a particle in the core wears away
// Kept single precision: the ring's timing (closed at 0.3 s, turning from
// -27 degrees) comes from these exact floats.
constexpr float ringClosingRate = 3.3333333f;  // per second: closes in 0.3 s
constexpr float ringStartTime = 0.3f;          // seconds
constexpr float ringTurnRate = 90.0f;          // degrees per second
constexpr double ringOpenWidth = 150;          // world units added while the ring is open
constexpr double ringSizeFraction = 0.5;       // the closed ring is half the size across

}  // namespace

bool Mass::coreContains(double d2) const { return d2 < coreFraction * sizeSquared; }

void Mass::setSize(double newSize)
{
    size = static_cast<float>(newSize);
    sizeSquared = static_cast<float>(static_cast<double>(size) * size);
}

bool Mass::erode(double particleDistanceSquared)
{
    if (!coreContains(particleDistanceSquared))
        return false;
    setSize(static_cast<double>(size) - erosionStep);
    return size < smallestMassSize;
}

void Mass::absorbRock() { setSize(static_cast<double>(size) + rockSize); }

void Mass::draw()
{
    beginSpriteDrawing();
    glColor4f(1, 1, 1, 1);
    float s = static_cast<float>(size * massSpriteScale);
    drawSpriteAt(static_cast<int32_t>(sprite), x, y, s, s);
    if (hovered)
        drawSelectorRing();
    endSpriteDrawing();
}

// The ring closes in from far outside onto the mass over 0.3 s while it
// turns; a grabbed mass shows it red.
void Mass::drawSelectorRing()
{
    float progress = static_cast<float>(static_cast<double>(hoverTime) * ringClosingRate);
    if (progress > 1) {
        progress = 1;
        // The one state a draw changes: the hover's sound starts once, on the
        // first frame drawn after the ring has closed.
        if (!ringSoundPlayed) {
            ringSoundPlayed = true;
            SoundBank::instance().playEffect(Plink);
        }
    }
    float angle = static_cast<float>((static_cast<double>(hoverTime) - ringStartTime) * ringTurnRate);
    if (grabbed)
        glColor4f(1, 0, 0, 1);
    else
        glColor4f(0, 0, 1, progress);
    glPushMatrix();
    glTranslatef(x, y, 0);
    glRotatef(angle, 0, 0, 1);
    float r = static_cast<float>((1.0 - progress) * ringOpenWidth + size * ringSizeFraction);
    glScalef(r, r, 1);
    glCallList(static_cast<GLuint>(spriteBank->selector));
    glPopMatrix();
}
