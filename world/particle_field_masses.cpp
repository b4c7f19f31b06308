// The particle field's masses: added by a collapse, grabbed, hovered and
// dragged by the pointer, swallowing rocks, worn away by the stream.

#include <cassert>

#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/play_constants.h"
#include "world/rock_field.h"

namespace {

constexpr float largestAbsorbingSize = 70;  // world units; from here a mass swallows nothing

}  // namespace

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
