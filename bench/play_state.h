#pragma once
// The play state every benchmark measures: a full stream of 1000 particles,
// the 500 rocks, a target, a given number of masses spread over the field and
// two formations gathering. Built the same way with or without a GL context
// (the caller fills spriteBank first), and restorable, so a benchmark can run
// it for a while and put it back before the formations collapse.

#include <cmath>
#include <memory>
#include <vector>

#include "tests/fresh_playfield.h"
#include "world/playfield.h"

namespace bench {

constexpr unsigned stateSeed = 1;
// Seconds: one birth per tick, and a particle lives about 1200 ticks, so
// the stream reaches and keeps its 1000 particles.
constexpr float tickStep = 0.001f;
constexpr int warmUpTicks = 1500;
constexpr float massSize = 12;  // world units
// Ticks a restored state runs before it is put back: 0.2 s of play, well
// before a quarter of either formation's rocks can arrive (about 0.3 s).
constexpr int ticksPerRestore = 200;

struct FormationPoint {
    float x, y;  // world units
};
constexpr FormationPoint formationPoints[] = {{-25, 20}, {25, 55}};

// An additive recurrence with the plastic number's inverse powers: points
// that cover the field evenly for any count.
inline Vec2 spreadPoint(int i)
{
    constexpr double stepX = 0.7548776662466927;
    constexpr double stepY = 0.5698402909980532;
    double fx = std::fmod(0.5 + stepX * i, 1.0);
    double fy = std::fmod(0.5 + stepY * i, 1.0);
    return Vec2{static_cast<float>(-45 + 90 * fx), static_cast<float>(5 + 65 * fy)};
}

inline void tick() { stepPlayfield(tickStep); }

// Toy: the masses neither wear away nor end the game while they are measured.
// The target is placed by hand, since Toy spawns none.
inline void buildPlayState(int masses)
{
    freshPlayfield(Toy, stateSeed);
    for (int i = 0; i < masses; ++i) {
        Vec2 p = spreadPoint(i);
        particleField->addMass(p.x, p.y, massSize, static_cast<uint32_t>(spriteBank->rock1 + i % 5));
    }
    particleField->targets.push_back(Target{30, 15, 8, 0, false});
    for (int i = 0; i < warmUpTicks; ++i)
        tick();
    for (const FormationPoint& point : formationPoints)
        rockField->startFormation(point.x, point.y);
}

inline int32_t recruitedRocks()
{
    int32_t count = 0;
    for (const Rock& rock : rockField->rocks)
        count += rock.formation ? 1 : 0;
    return count;
}

// A copy of the play state that can be put back into the live objects
// without growing their storage, so putting it back allocates only the
// formation records.
struct PlayStateSnapshot {
    ParticleField particles;
    std::vector<Rock> rocks;
    std::vector<Formation> formations;  // in list order
    std::vector<int> rockFormation;     // per rock: index into formations, -1 for none

    static PlayStateSnapshot take()
    {
        PlayStateSnapshot snapshot{*particleField, rockField->rocks, {}, {}};
        for (const auto& formation : rockField->formations)
            snapshot.formations.push_back(*formation);
        for (const Rock& rock : rockField->rocks)
            snapshot.rockFormation.push_back(indexOf(rock.formation.get()));
        return snapshot;
    }

    void restore() const
    {
        *particleField = particles;
        std::vector<std::shared_ptr<Formation>> fresh;
        for (const Formation& formation : formations)
            fresh.push_back(std::make_shared<Formation>(formation));
        rockField->formations = fresh;
        rockField->rocks = rocks;
        for (size_t i = 0; i < rocks.size(); ++i) {
            int k = rockFormation[i];
            rockField->rocks[i].formation = k < 0 ? nullptr : fresh[static_cast<size_t>(k)];
        }
    }

private:
    static int indexOf(const Formation* formation)
    {
        const auto& list = rockField->formations;
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k].get() == formation)
                return static_cast<int>(k);
        return -1;
    }
};

}  // namespace bench
