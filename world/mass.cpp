#include "world/mass.h"

#include <GL/gl.h>

#include <cassert>

#include "resources/sound_bank.h"
#include "resources/sprite_bank.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/rock_field.h"
#include "world/sprite_drawing.h"

namespace {

constexpr double coreFraction = 0.027;  // core radius^2 in units of sizeSquared (~0.1643 x size)
// Kept single precision: sizes are floats grown and worn by these exact
// steps, and a mass of 5.1 must wear to exactly 5 (and stay).
constexpr float rockSize = 1.2f;         // world units a swallowed rock adds
constexpr float erosionStep = 0.1f;      // world units a particle in the core wears away
constexpr float smallestMassSize = 5;    // world units; a mass worn below it is gone
constexpr float largestAbsorbingSize = 70;  // world units; from here a mass swallows nothing
constexpr double spriteScale = 0.3;      // the sprite drawn at this fraction of the size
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
    float s = static_cast<float>(size * spriteScale);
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

void ParticleField::addMass(float x, float y, float size, uint32_t sprite)
{
    float sizeSquared = static_cast<float>(static_cast<double>(size) * size);
    masses.push_back(Mass{x, y, false, size, sizeSquared, -1, false, false, sprite});
}

// Where masses overlap, the oldest is grabbed.
int32_t ParticleField::grabMass(float x, float y)
{
    for (size_t i = 0; i < masses.size(); ++i) {
        Mass& m = masses[i];
        if (!m.coreContains(distanceSquared(x, y, m.x, m.y)))
            continue;
        grabbedIndex = static_cast<int32_t>(i);
        grabOffset = Vec2{static_cast<float>(static_cast<double>(x) - m.x),
                          static_cast<float>(static_cast<double>(y) - m.y)};
        m.grabbed = true;
        return grabbedIndex;
    }
    return -1;
}

void ParticleField::releaseMass()
{
    grabbedIndex = -1;
    grabOffset = Vec2{0, 0};
    for (Mass& m : masses)
        m.grabbed = false;
}

void ParticleField::pointerMoved(float x, float y)
{
    if (grabbedIndex == -1)
        hoverTest(x, y);
    else
        dragTo(x, y);
}

// Overlapping masses can all be hovered at once; staying inside a core keeps
// its hover time running.
void ParticleField::hoverTest(float x, float y)
{
    for (Mass& m : masses) {
        if (!m.coreContains(distanceSquared(x, y, m.x, m.y))) {
            m.hovered = false;
            m.hoverTime = -1;
            continue;
        }
        if (m.hovered)
            continue;
        m.hovered = true;
        m.hoverTime = 0;
        m.ringSoundPlayed = false;
    }
}

void ParticleField::dragTo(float x, float y)
{
    assert(grabbedIndex >= 0 && static_cast<size_t>(grabbedIndex) < masses.size() &&
           "dragTo: the grabbed index must name a mass; removals reset it to -1");
    Mass& m = masses[static_cast<size_t>(grabbedIndex)];
    m.x = static_cast<float>(static_cast<double>(x) - grabOffset.x);
    m.y = static_cast<float>(static_cast<double>(y) - grabOffset.y);
    if (m.size < largestAbsorbingSize && (gameState == Game || shiftHeld))
        absorbRocks(m);
}

// The size limit is checked once per move, so a move may carry a mass past
// it; each rock swallowed widens the core for the rocks after it.
void ParticleField::absorbRocks(Mass& m)
{
    std::vector<Rock>& rocks = rockField->rocks;
    for (size_t i = 0; i < rocks.size();) {
        if (!m.coreContains(distanceSquared(m.x, m.y, rocks[i].x, rocks[i].y))) {
            ++i;
            continue;
        }
        m.absorbRock();
        rockField->removeRock(i);
    }
}

void ParticleField::clearMasses()
{
    std::vector<Mass>().swap(masses);
    grabbedIndex = -1;
}

// A mass worn away ends any drag, whichever mass it was; the grab marks stay
// until the button is released.
void ParticleField::removeWornMass(size_t index)
{
    grabbedIndex = -1;
    masses.erase(masses.begin() + static_cast<std::ptrdiff_t>(index));
}

void ParticleField::advanceHoverTimers(float dt)
{
    for (Mass& m : masses) {
        if (m.hovered)
            m.hoverTime = static_cast<float>(static_cast<double>(m.hoverTime) + dt);
    }
}
