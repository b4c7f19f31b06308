#include "sound/effects_limiter.h"

#include <algorithm>
#include <cmath>

namespace {

// The fraction of its distance to the held gain the released gain keeps each frame.
const float releaseKeep = std::exp(-1.0f / (limiterReleaseSeconds * audioOutputRate));

float askedGain(float ceiling, float left, float right)
{
    float peak = std::max(std::fabs(left), std::fabs(right));
    return peak > ceiling ? ceiling / peak : 1.0f;
}

// One frame's gain. The lowest ask stays in the window for its whole length,
// and the average over the window reaches it exactly when the frame that
// asked for it leaves the look-ahead: no frame ever comes out above the ceiling.
float nextGain(EffectsLimiter& limiter, float asked)
{
    limiter.askedGains[limiter.next] = asked;
    float held = *std::min_element(limiter.askedGains.begin(), limiter.askedGains.end());
    if (held < limiter.releasedGain)
        limiter.releasedGain = held;
    else
        limiter.releasedGain = held - (held - limiter.releasedGain) * releaseKeep;
    limiter.heldGainSum += limiter.releasedGain - limiter.heldGains[limiter.next];
    limiter.heldGains[limiter.next] = limiter.releasedGain;
    return static_cast<float>(std::min(1.0, limiter.heldGainSum / limiterLookAheadFrames));
}

}  // namespace

EffectsLimiter::EffectsLimiter()
{
    askedGains.fill(1.0f);
    heldGains.fill(1.0f);
    heldGainSum = limiterLookAheadFrames;
}

float effectsCeilingOver(float musicPeak) { return mixCeiling - std::min(musicPeak, mixCeiling); }

void limitFrames(EffectsLimiter& limiter, float* frames, size_t frameCount)
{
    for (size_t frame = 0; frame < frameCount; ++frame) {
        float* sample = frames + frame * 2;
        float gain = nextGain(limiter, askedGain(limiter.ceiling, sample[0], sample[1]));
        int32_t slot = limiter.next * 2;
        limiter.pending[slot] = sample[0];
        limiter.pending[slot + 1] = sample[1];
        limiter.next = (limiter.next + 1) % limiterLookAheadFrames;
        int32_t oldest = limiter.next * 2;
        sample[0] = limiter.pending[oldest] * gain;
        sample[1] = limiter.pending[oldest + 1] * gain;
    }
}
