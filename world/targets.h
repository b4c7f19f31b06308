#pragma once
// A target: the stream must keep it lit for a moment to score. Its spawning,
// hits, dwelling and the score are ParticleField members, in
// particle_field_targets.cpp.

struct Target {
    float x;        // centre, world units
    float y;
    float size;     // diameter, world units
    float litTime;  // seconds lit without a break; 0 when not lit
    bool lit;       // a particle lay inside it after its step this tick
};
