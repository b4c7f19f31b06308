#include "world/rock_field.h"

#include <GL/gl.h>

#include <cassert>
#include <cmath>
#include <memory>

#include "resources/sprite_bank.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/play_constants.h"
#include "world/shared_state.h"
#include "world/sprite_drawing.h"

namespace {

constexpr double recruitRadiusSquared = 100;  // (10 world units)^2, boundary outside
constexpr double flightStrength = 40;  // speed = strength / distance, units per second
// Kept single precision: the arrival boundary is the float nearest 0.01.
constexpr float arrivalDistanceSquared = 0.01f;  // (a tenth of a world unit)^2
constexpr float stretchLength = 2;    // a flying rock's length along its flight
constexpr float stretchWidth = 0.5f;  // and its width across it


// Each rock a formation recruited holds it, besides the formations list.
bool noRockBelongsTo(const std::shared_ptr<Formation>& formation)
{
    return formation.use_count() == 1;
}

}  // namespace

bool insideField(double x, double y)
{
    return fieldLeft <= x && x <= fieldRight && fieldBottom <= y && y <= fieldTop;
}

// Straight at the formation's point with speed 40 / distance, so a step near
// the point may overshoot it; the next step comes back along the same line.
void Rock::step(float dt)
{
    if (!formation)
        return;
    const float fx = formation->x;
    const float fy = formation->y;
    if (!insideField(fx, fy))
        return;
    // A rock already on the point has no line to follow; it counts as arrived.
    if (fx == x && fy == y)
        return;
    float dx = static_cast<float>(static_cast<double>(fx) - x);
    float dy = static_cast<float>(static_cast<double>(fy) - y);
    double slope = static_cast<double>(dy) / dx;
    heading = static_cast<float>(radiansToDegrees(static_cast<float>(std::atan2(slope, 1.0))));
    double k = 1 / distanceSquared(fx, fy, x, y);
    x = static_cast<float>(x + dx * k * flightStrength * dt);
    y = static_cast<float>(y + k * dy * flightStrength * dt);
}

bool Rock::arrived() const
{
    return formation && distanceSquared(formation->x, formation->y, x, y) < arrivalDistanceSquared;
}

// A flying rock is stretched along the line to its point without turning its
// image: rotate, stretch, rotate back.
void Rock::draw() const
{
    beginSpriteDrawing();
    glColor4f(1, 1, 1, 1);
    glPushMatrix();
    glTranslatef(x, y, 0);
    glRotatef(heading, 0, 0, 1);
    if (formation && insideField(formation->x, formation->y))
        glScalef(stretchLength, stretchWidth, 1);
    glRotatef(-heading, 0, 0, 1);
    glCallList(static_cast<GLuint>(sprite));
    glPopMatrix();
    endSpriteDrawing();
}

RockField::RockField()
{
    assert(spriteBank && "RockField: the sprite bank must exist first");
    rocks.reserve(rocksPerField);
    for (int i = 0; i < rocksPerField; ++i) {
        Rock rock{};
        rock.x = randomFloatInRange(fieldLeft, fieldRight);
        rock.y = randomFloatInRange(fieldBottom, fieldTop);
        rock.sprite = randomIntInRange(spriteBank->rock1, spriteBank->rock5 + 1);
        rocks.push_back(rock);
    }
}

void RockField::update(float dt)
{
    moveRocks(dt);
    advanceFormations(dt);
}

void RockField::startFormation(float x, float y)
{
    int32_t sprite = randomIntInRange(spriteBank->rock1, spriteBank->rock5 + 1);
    auto formation = std::make_shared<Formation>(Formation{x, y, 0, 0, -1, sprite, false});
    formations.push_back(formation);
    for (Rock& rock : rocks) {
        if (rock.formation || !insideField(rock.x, rock.y))
            continue;
        if (distanceSquared(rock.x, rock.y, x, y) >= recruitRadiusSquared)
            continue;
        rock.formation = formation;
        ++formation->pendingRocks;
        formation->size += rockSize;
    }
}

void RockField::moveRocks(float dt)
{
    for (size_t i = 0; i < rocks.size();) {
        Rock& rock = rocks[i];
        rock.step(dt);
        if (!rock.arrived()) {
            ++i;
            continue;
        }
        rockArrived(*rock.formation);
        removeRock(i);
    }
}

// A formation becomes a mass in the first update that begins with its
// collapse complete, never in the update that completes it. One still
// gathering that no rock belongs to any more (it found none free, or a
// dragged mass swallowed them all) can never collapse; it is let go, since
// it would never show and every frame would walk past it.
void RockField::advanceFormations(float dt)
{
    for (size_t i = 0; i < formations.size();) {
        Formation& f = *formations[i];
        if (f.gathering() && noRockBelongsTo(formations[i])) {
            formations.erase(formations.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (f.gathering()) {
            ++i;
            continue;
        }
        if (f.collapseTimer < collapseTime) {
            f.collapseTimer = static_cast<float>(static_cast<double>(f.collapseTimer) + dt);
            ++i;
            continue;
        }
        particleField->addMass(f.x, f.y, f.size, static_cast<uint32_t>(f.sprite));
        particleField->pointerMoved(f.x, f.y);
        formations.erase(formations.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void RockField::draw()
{
    for (const Rock& rock : rocks)
        rock.draw();
    for (const auto& formation : formations)
        formation->draw();
}

void RockField::removeRock(size_t index)
{
    assert(index < rocks.size() && "removeRock: no rock at that index");
    rocks.erase(rocks.begin() + static_cast<std::ptrdiff_t>(index));
}

int32_t RockField::rockCount() const { return static_cast<int32_t>(rocks.size()); }
