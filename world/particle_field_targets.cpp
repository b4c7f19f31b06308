#include "world/targets.h"

#include <GL/gl.h>

#include "resources/sprite_bank.h"
#include "sound/sound_bank.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/sprite_drawing.h"

namespace {

// Ranges that keep every target wholly on the visible playfield (world units).
constexpr float targetLeft = -40;
constexpr float targetRight = 40;
constexpr float targetBottom = 10;
constexpr float targetTop = 65;
constexpr float smallestTarget = 5;
constexpr float largestTarget = 10;
constexpr double hitRadiusSquaredPerSize = 0.25;  // hit within half the diameter
constexpr double scoringLitTime = 1.5;            // seconds lit without a break
constexpr float unlitAlpha = 0.5f;

}  // namespace

void ParticleField::spawnTarget()
{
    if (gameState != Game)
        return;
    Target target{};
    target.x = randomFloatInRange(targetLeft, targetRight);
    target.y = randomFloatInRange(targetBottom, targetTop);
    target.size = randomFloatInRange(smallestTarget, largestTarget);
    target.litTime = 0;
    target.lit = false;
    targets.push_back(target);
    ++score;
}

void ParticleField::clearHitMarks()
{
    for (Target& t : targets)
        t.lit = false;
}

void ParticleField::markHits(Vec2 p)
{
    for (Target& t : targets) {
        double radiusSquared = hitRadiusSquaredPerSize * t.size * t.size;
        if (distanceSquared(t.x, t.y, p.x, p.y) < radiusSquared)
            t.lit = true;
    }
}

// The bell rings in the first tick of every unbroken lit period. A target that
// scores is replaced at the end of the list, after the targets this pass
// examines.
void ParticleField::dwellTargets(float dt)
{
    size_t end = targets.size();
    for (size_t i = 0; i < end;) {
        Target& t = targets[i];
        if (t.lit) {
            if (t.litTime == 0)
                SoundBank::instance().playEffect(EchoBell);
            t.litTime = static_cast<float>(static_cast<double>(t.litTime) + dt);
        } else {
            t.litTime = 0;
        }
        if (t.litTime <= scoringLitTime) {
            ++i;
            continue;
        }
        targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i));
        --end;
        spawnTarget();
    }
}

void ParticleField::drawTargets() const
{
    for (const Target& t : targets) {
        glColor4f(1, 1, 1, t.lit ? 1 : unlitAlpha);
        drawSpriteAt(spriteBank->goal, t.x, t.y, t.size, t.size);
    }
}
