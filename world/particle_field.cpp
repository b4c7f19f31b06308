#include "world/particle_field.h"

#include <GL/gl.h>

#include <cassert>
#include <cmath>

#include "resources/sprite_bank.h"
#include "world/numeric.h"
#include "world/play_constants.h"
#include "world/sprite_drawing.h"

namespace {

// Kept single precision: the timer is a float, and a tick of exactly 1 ms
// (as a float) must emit.
constexpr float emissionInterval = 0.001f;     // seconds
constexpr double cullDistanceSquared = 14400;  // (120 world units from the emitter)^2
constexpr double pullReachSquared = 2;         // reach^2 in units of the mass's sizeSquared
constexpr double pullStrength = 100;           // pull = strength x size / distance
constexpr int32_t tintOdds = 10;               // one particle in this many is yellow
constexpr float particleLength = 5;            // world units, along the motion
constexpr float particleWidth = 2;             // world units

}  // namespace

ParticleField::ParticleField()
{
    positions.reserve(maxParticles);
    velocities.reserve(maxParticles);
    tints.reserve(maxParticles);
    targets.reserve(1);  // one at a time, replaced in place
}

void ParticleField::update(float dt)
{
    if (targets.empty())
        spawnTarget();
    emitParticle(dt);
    clearHitMarks();
    moveParticles(dt);
    dwellTargets(dt);
    advanceHoverTimers(dt);
}

void ParticleField::initParticle(size_t i)
{
    positions[i] = emitterPosition;
    velocities[i] = Vec2{particleSpeed, initialVerticalVelocity};
    tints[i] = randomBelow(tintOdds) != 0;
}

void ParticleField::removeParticle(size_t i)
{
    assert(i < positions.size() && "removeParticle: no particle at that index");
    positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(i));
    velocities.erase(velocities.begin() + static_cast<std::ptrdiff_t>(i));
    tints.erase(tints.begin() + static_cast<std::ptrdiff_t>(i));
}

// At most one birth per tick; the excess over the interval is dropped, and a
// full stream holds the timer where it is.
void ParticleField::emitParticle(float dt)
{
    if (positions.size() >= maxParticles)
        return;
    emissionTimer = static_cast<float>(static_cast<double>(emissionTimer) + dt);
    if (emissionTimer < emissionInterval)
        return;
    positions.emplace_back();
    velocities.emplace_back();
    tints.push_back(false);
    initParticle(positions.size() - 1);
    emissionTimer = 0;
}

void ParticleField::moveParticles(float dt)
{
    for (size_t i = 0; i < positions.size();) {
        Vec2 acceleration = pullOn(positions[i]);
        integrate(i, acceleration, dt);
        markHits(positions[i]);
        if (beyondReach(positions[i])) {
            removeParticle(i);
            continue;
        }
        ++i;
    }
}

// The pull falls off with the distance itself and ends at sqrt(2) x size. In
// Game a particle inside a core wears the mass down first; a mass it wears
// away still pulls with its last size, and the mass that moves into its
// index is examined next.
Vec2 ParticleField::pullOn(Vec2 p)
{
    float ax = 0;
    float ay = 0;
    for (size_t j = 0; j < masses.size();) {
        Mass& m = masses[j];
        float dx = static_cast<float>(static_cast<double>(m.x) - p.x);
        float dy = static_cast<float>(static_cast<double>(m.y) - p.y);
        double d2 = distanceSquared(p.x, p.y, m.x, m.y);
        if (d2 > pullReachSquared * m.sizeSquared) {
            ++j;
            continue;
        }
        bool wornAway = gameState == Game && m.erode(d2);
        // A particle on the very centre has no direction to be pulled in.
        if (d2 > 0) {
            double f = m.size / d2 * pullStrength;
            ax = static_cast<float>(ax + f * dx);
            ay = static_cast<float>(ay + f * dy);
        }
        if (wornAway) {
            removeWornMass(j);
            continue;
        }
        ++j;
    }
    return Vec2{ax, ay};
}

// The displacement dt^2 v + a dt^3 / 2 carries one factor dt more than the
// textbook step and comes on top of the dt v below. The stream's paths, and
// so where masses must stand to steer it onto a target, come from this step.
void ParticleField::integrate(size_t i, Vec2 a, float dt)
{
    Vec2& p = positions[i];
    Vec2& v = velocities[i];
    const double t = dt;
    p.x = static_cast<float>(p.x + t * (t * v.x + (a.x * t) * t * 0.5));
    p.y = static_cast<float>(p.y + t * (t * v.y + (a.y * t) * t * 0.5));
    const Vec2 before = v;
    v.x = static_cast<float>(v.x + a.x * t);
    v.y = static_cast<float>(v.y + a.y * t);
    // A pull that exactly cancels the velocity leaves no direction to keep.
    if (v.x == 0 && v.y == 0)
        v = before;
    float z = 0;
    normalize3(v.x, v.y, z);
    scale3(v.x, v.y, z, particleSpeed);
    p.x = static_cast<float>(p.x + t * v.x);
    p.y = static_cast<float>(p.y + t * v.y);
}

bool ParticleField::beyondReach(Vec2 p) const
{
    return distanceSquared(p.x, p.y, emitterPosition.x, emitterPosition.y) > cullDistanceSquared;
}

void ParticleField::draw()
{
    beginSpriteDrawing();
    drawParticles();
    drawTargets();
    endSpriteDrawing();
    for (Mass& mass : masses)
        mass.draw();
}

// The rotation follows the slope only, so a sprite shows the line of motion
// but not which way along it the particle goes.
void ParticleField::drawParticles() const
{
    const auto list = static_cast<GLuint>(spriteBank->particle);
    for (size_t i = 0; i < positions.size(); ++i) {
        if (tints[i])
            glColor4f(0, 0.8f, 0, 1);
        else
            glColor4f(1, 1, 0, 1);
        const Vec2& p = positions[i];
        const Vec2& v = velocities[i];
        glPushMatrix();
        glTranslatef(p.x, p.y, 0);
        double slope = static_cast<double>(v.y) / v.x;
        float heading = static_cast<float>(radiansToDegrees(static_cast<float>(std::atan(slope))));
        glRotatef(heading, 0, 0, 1);
        glScalef(particleLength, particleWidth, 1);
        glCallList(list);
        glPopMatrix();
    }
}
