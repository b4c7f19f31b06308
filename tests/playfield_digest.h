#pragma once
// A 64-bit digest of the whole playfield: every particle, mass, target, rock
// and formation field, the score and the game state, each float by its bit
// pattern. Two machines that play the same seeded game alike give the same
// digest after every tick; one bit of one float apart, they do not. Every
// value goes in as its little-endian bytes, so the digest is the same on
// either byte order.

#include <cstdint>
#include <cstring>

#include "world/particle_field.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

class PlayfieldDigest {
public:
    uint64_t value = fnvOffset;

    void add(uint32_t word)
    {
        for (int byte = 0; byte < 4; ++byte) {
            value ^= (word >> (8 * byte)) & 0xffu;
            value *= fnvPrime;
        }
    }
    void add(int32_t number) { add(static_cast<uint32_t>(number)); }
    void add(bool flag) { add(static_cast<uint32_t>(flag)); }
    void add(float number)
    {
        uint32_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        add(bits);
    }
    void add(double number)
    {
        uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        add(static_cast<uint32_t>(bits));
        add(static_cast<uint32_t>(bits >> 32));
    }
    void add(Vec2 v)
    {
        add(v.x);
        add(v.y);
    }

    void addParticles(const ParticleField& field)
    {
        add(field.emissionTimer);
        add(static_cast<uint32_t>(field.positions.size()));
        for (size_t i = 0; i < field.positions.size(); ++i) {
            add(field.positions[i]);
            add(field.velocities[i]);
            add(static_cast<bool>(field.tints[i]));
        }
        add(field.grabbedIndex);
        add(field.grabOffset);
        add(field.emitterPosition);
        add(field.particleSpeed);
        add(field.initialVerticalVelocity);
    }

    void addMassesAndTargets(const ParticleField& field)
    {
        add(static_cast<uint32_t>(field.masses.size()));
        for (const Mass& m : field.masses) {
            add(m.x), add(m.y), add(m.hovered), add(m.size), add(m.sizeSquared);
            add(m.hoverTime), add(m.ringSoundPlayed), add(m.grabbed), add(m.sprite);
        }
        add(static_cast<uint32_t>(field.targets.size()));
        for (const Target& t : field.targets)
            add(t.x), add(t.y), add(t.size), add(t.litTime), add(t.lit);
    }

    void addFormation(const Formation& f)
    {
        add(f.x), add(f.y), add(f.pendingRocks), add(f.size), add(f.collapseTimer);
        add(f.sprite), add(f.soundPlayed);
    }

    void addRocks(const RockField& field)
    {
        add(static_cast<uint32_t>(field.rocks.size()));
        for (const Rock& r : field.rocks) {
            add(r.x), add(r.y), add(r.heading), add(r.sprite);
            add(r.formation != nullptr);
            if (r.formation)
                addFormation(*r.formation);
        }
        add(static_cast<uint32_t>(field.formations.size()));
        for (const auto& f : field.formations)
            addFormation(*f);
    }

    // The digest of the playfield as the shared state holds it now.
    static uint64_t ofPlayfield()
    {
        PlayfieldDigest digest;
        digest.add(static_cast<int32_t>(gameState));
        digest.add(score);
        digest.addParticles(*particleField);
        digest.addMassesAndTargets(*particleField);
        digest.addRocks(*rockField);
        return digest.value;
    }

private:
    static constexpr uint64_t fnvOffset = 14695981039346656037ull;
    static constexpr uint64_t fnvPrime = 1099511628211ull;
};
