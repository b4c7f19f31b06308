#pragma once
// The effects bus's safety net: a look-ahead peak limiter over the sum of the
// effects alone, in float frames where 1.0 is full scale. The music is added
// after it, unscaled, so a pile of effects never turns the music down; the
// ceiling leaves room for the music's peak, so the whole mix stays below
// mixCeiling. Below its ceiling it multiplies by exactly 1, so a lone effect
// comes out sample for sample as it went in, only delayed by the look-ahead;
// overlapping effects are turned down just enough, never squared off.
//
// How it decides: every frame asks for the gain that would bring it to the
// ceiling; the lowest ask of the look-ahead window is held for the window,
// so the gain is already down when the peak comes out; it rises again slowly
// (the release), so a burst's tail swells back instead of pumping; a running
// average over the window turns every step into a ramp.

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/audio_output.h"

constexpr float mixCeiling = 0.944061f;  // -0.5 dBFS, as a fraction of full scale: effects and music together
constexpr int32_t limiterLookAheadFrames = audioOutputRate * 2 / 1000;  // 2 ms: the attack ramp, and the delay it adds
constexpr float limiterReleaseSeconds = 0.3f;  // time constant of the gain's return to 1

struct EffectsLimiter {
    float ceiling = mixCeiling;  // no frame comes out above it
    std::array<float, limiterLookAheadFrames * 2> pending{};  // stereo frames not yet let out
    std::array<float, limiterLookAheadFrames> askedGains{};   // each pending frame's own gain to the ceiling
    std::array<float, limiterLookAheadFrames> heldGains{};    // the held and released gain, frame by frame
    double heldGainSum = 0;  // of heldGains, so the average costs no loop
    float releasedGain = 1;  // the gain after the release, before the averaging
    int32_t next = 0;        // slot of the frame coming in

    EffectsLimiter();
};

// The effects' ceiling that leaves room for music peaking at musicPeak
// (a fraction of full scale) under mixCeiling.
float effectsCeilingOver(float musicPeak);

// Limits interleaved stereo frames in place. What comes out is the input of
// limiterLookAheadFrames - 1 frames before, times the gain; a fresh limiter
// starts by letting out that much silence.
void limitFrames(EffectsLimiter& limiter, float* frames, size_t frameCount);
