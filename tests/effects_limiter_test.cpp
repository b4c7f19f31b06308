// The effects limiter fed directly: what passes untouched, what it holds
// under its ceiling, and how it lets go after a burst.

#include "sound/effects_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/pulled_sound.h"

using soundtest::framesOf;

namespace {

constexpr size_t delayFrames = limiterLookAheadFrames - 1;

// Interleaved stereo: a tone of the given amplitude, a little apart in the two channels.
std::vector<float> tone(size_t frames, float amplitude, float hertz)
{
    std::vector<float> samples;
    for (size_t frame = 0; frame < frames; ++frame) {
        float phase = 2 * float(M_PI) * hertz * float(frame) / audioOutputRate;
        samples.push_back(amplitude * std::sin(phase));
        samples.push_back(amplitude * std::sin(phase + 0.3f));
    }
    return samples;
}

std::vector<float> level(size_t frames, float value) { return std::vector<float>(frames * 2, value); }

std::vector<float> then(std::vector<float> first, const std::vector<float>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<float> limited(std::vector<float> samples, float ceiling = mixCeiling)
{
    EffectsLimiter limiter;
    limiter.ceiling = ceiling;
    limitFrames(limiter, samples.data(), samples.size() / 2);
    return samples;
}

TEST(EffectsLimiterTest, AnEffectBelowTheCeilingPassesSampleForSampleAfterTheLookAhead)
{
    std::vector<float> effect = tone(framesOf(1.0), 0.6f, 440);  // under the ceiling over the game's music
    std::vector<float> heard = limited(then(effect, level(delayFrames, 0)), effectsCeilingOver(0.243f));

    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + delayFrames * 2, [](float s) { return s == 0; }));
    EXPECT_TRUE(std::equal(effect.begin(), effect.end(), heard.begin() + delayFrames * 2));
}

// The room left under the mix's ceiling of -0.5 dBFS (10^(-0.5/20) = 0.944061
// of full scale): all of it without music, what the music leaves over music
// peaking at -12.3 dBFS (0.243), and none over music at the ceiling or above.
struct MusicRoom {
    float musicPeak;
    float effectsCeiling;
};

class EffectsRoom : public ::testing::TestWithParam<MusicRoom> {};

TEST_P(EffectsRoom, TheEffectsCeilingLeavesRoomForTheMusicsPeak)
{
    EXPECT_NEAR(effectsCeilingOver(GetParam().musicPeak), GetParam().effectsCeiling, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(MusicPeaks, EffectsRoom,
                         ::testing::Values(MusicRoom{0, 0.944061f}, MusicRoom{0.243f, 0.701061f},
                                           MusicRoom{0.944061f, 0}, MusicRoom{1, 0}));

class EffectsCeiling : public ::testing::TestWithParam<float> {};

// Twelve voices at -3 dBFS in phase reach eight and a half times full scale.
TEST_P(EffectsCeiling, NoFrameComesOutAboveIt)
{
    std::vector<float> pileUp = then(tone(framesOf(0.5), 8.5f, 1047), tone(framesOf(0.5), 3.0f, 220));
    std::vector<float> heard = limited(pileUp, GetParam());

    float peak = 0;
    for (float sample : heard)
        peak = std::max(peak, std::fabs(sample));
    EXPECT_LE(peak, GetParam() * 1.0001f);
    EXPECT_GT(peak, GetParam() * 0.99f) << "turned down further than it needed";
}

// Without music, and over music peaking at -12.3 dBFS like the game's.
INSTANTIATE_TEST_SUITE_P(Ceilings, EffectsCeiling, ::testing::Values(mixCeiling, effectsCeilingOver(0.243f)));

// After a burst the gain comes back smoothly over a few hundred milliseconds:
// not at once, which would click, and never dipping again, which would pump.
TEST(EffectsLimiterTest, AfterABurstTheGainRisesSteadilyBackToOne)
{
    constexpr float quiet = 0.25f;
    const size_t burstFrames = framesOf(0.2);
    std::vector<float> heard = limited(then(level(burstFrames, 2.0f), level(framesOf(2.0), quiet)));

    auto gainAt = [&](double secondsAfterBurst) {
        return heard[(burstFrames + delayFrames + framesOf(secondsAfterBurst)) * 2] / quiet;
    };
    EXPECT_LT(gainAt(0.05), 0.9f);
    EXPECT_GT(gainAt(1.5), std::pow(10.0f, -0.1f / 20));
    for (size_t frame = burstFrames + delayFrames + 1; frame < heard.size() / 2; ++frame)
        ASSERT_GE(heard[frame * 2], heard[(frame - 1) * 2]) << "frame " << frame;
}

}  // namespace
