#include "world/formation.h"

#include <GL/gl.h>

#include <iostream>
#include <memory>

#include "resources/sound_bank.h"
#include "resources/sprite_bank.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/rock_field.h"
#include "world/sprite_drawing.h"

namespace {

constexpr double recruitRadiusSquared = 100;  // (10 world units)^2, boundary outside
// Kept single precision: a formation's size is summed from this float, and
// the collapse threshold depends on that float sum (8 rocks need 3 arrivals).
constexpr float rockSize = 1.2f;
// Kept single precision: with the float sizes above they decide which
// arrival starts the collapse, about a quarter of the recruited rocks.
constexpr float sizePerRock = 0.8333333f;
constexpr float collapseFraction = 0.75f;
constexpr double implosionTime = 1;    // seconds the field image shrinks onto the point
constexpr double collapseTime = 1.5;   // seconds until the mass is born
constexpr double explosionSpeed = 2;   // the explosion runs its course in half a second
constexpr double fieldScale = 2;       // images drawn at up to twice the size
constexpr double massSpriteScale = 0.3;  // as the mass itself is drawn

// Each rock a formation recruited holds it, besides the formations list.
bool noRockBelongsTo(const std::shared_ptr<Formation>& formation)
{
    return formation.use_count() == 1;
}

}  // namespace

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
