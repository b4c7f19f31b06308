// The mixer fed with sample buffers, with no sound device and no SDL: the
// take-over fade, the ceiling over the music, the music copied untouched to
// its own output, and the one-output sum of the limited effects and the music.

#include "sound/audio_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// What the limiter holds back before a frame comes out.
constexpr size_t lookAheadDelayFrames = limiterLookAheadFrames - 1;

SoundSamples levelFrames(size_t frames, int16_t level) { return SoundSamples(frames * 2, level); }

// Left and right apart, and no two neighbours alike, so any slip shows.
SoundSamples countingFrames(size_t frames)
{
    SoundSamples samples;
    for (size_t frame = 0; frame < frames; ++frame) {
        samples.push_back(static_cast<int16_t>(100 + frame));
        samples.push_back(static_cast<int16_t>(-100 - int(frame)));
    }
    return samples;
}

LoopedMusic musicOf(SoundSamples sound)
{
    LoopedMusic music;
    music.peak = peakOf(sound);
    music.sound = std::move(sound);
    return music;
}

// The effects' output over the given frames, filled in buffers of bufferFrames.
SoundSamples effectsHeard(EffectsMix& mix, MusicLoop* music, size_t frames, size_t bufferFrames = 256)
{
    SoundSamples heard(frames * 2);
    for (size_t frame = 0; frame < frames; frame += bufferFrames) {
        size_t count = std::min(bufferFrames, frames - frame);
        fillEffectsOutput(mix, music, heard.data() + frame * 2, count * 2);
    }
    return heard;
}

TEST(AudioMixer, ATakenOverPlaybackFadesOutBesideTheOthersOver5ms)
{
    constexpr int16_t level = 1000;
    EffectsMix mix;
    AudioHandle sample = addEffectSample(mix, levelFrames(44100, level));
    for (int32_t play = 0; play < playbacksPerSample; ++play)
        startPlayback(mix, sample);
    SoundSamples before = effectsHeard(mix, nullptr, 1000);
    startPlayback(mix, sample);
    SoundSamples after = effectsHeard(mix, nullptr, 1000);

    EXPECT_EQ(before.back(), 4 * level);
    EXPECT_EQ(playbacksSounding(mix), 4);
    // The fade starts just under five levels (the old playback nearly whole
    // beside four sounding ones) and ends just over four.
    const size_t fadeStart = lookAheadDelayFrames * 2;
    EXPECT_GT(after[fadeStart], 5 * level - 10);
    EXPECT_LT(after[fadeStart], 5 * level);
    size_t fadeFrames = 0;
    for (size_t index = fadeStart; index < after.size() && after[index] != 4 * level; index += 2) {
        EXPECT_LE(after[index + 2], after[index]) << "frame " << index / 2;
        ++fadeFrames;
    }
    EXPECT_EQ(fadeFrames, 220u);  // 5 ms at 44100 Hz
    EXPECT_GT(after[fadeStart + (fadeFrames - 1) * 2], 4 * level);
    EXPECT_TRUE(std::all_of(after.begin() + long(fadeStart + fadeFrames * 2), after.end(),
                            [](int16_t value) { return value == 4 * level; }));
}

// Effects far louder than full scale over music at a quarter of it: once the
// limiter has settled, the whole mix sits at -0.5 dBFS, 0.944061 of full
// scale (30935), and the music itself is not turned down.
TEST(AudioMixer, OneOutputHoldsLoudEffectsOverTheMusicAtTheCeiling)
{
    EffectsMix mix;
    MusicLoop music;
    AudioHandle piece = addMusic(music, musicOf(levelFrames(1000, 8192)));
    ASSERT_TRUE(startMusic(music, piece));
    mix.limiter.ceiling = effectsCeilingOver(playingMusicPeak(music));
    AudioHandle sample = addEffectSample(mix, levelFrames(44100, 16384));
    for (int32_t play = 0; play < playbacksPerSample; ++play)
        startPlayback(mix, sample);

    SoundSamples heard = effectsHeard(mix, &music, 4410);

    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + long(lookAheadDelayFrames * 2),
                            [](int16_t value) { return value == 8192; }));
    for (size_t index = lookAheadDelayFrames * 2; index < heard.size(); ++index)
        ASSERT_LE(heard[index], 30935) << "sample " << index;
    EXPECT_EQ(heard.back(), 30935);
}

// Effects under the ceiling pass sample for sample, behind the look-ahead,
// with the music added after them sample for sample.
TEST(AudioMixer, OneOutputSumsTheEffectsAndTheMusicExactly)
{
    EffectsMix mix;
    MusicLoop music;
    SoundSamples piece = countingFrames(3000);
    ASSERT_TRUE(startMusic(music, addMusic(music, musicOf(piece))));
    startPlayback(mix, addEffectSample(mix, levelFrames(500, 3000)));

    SoundSamples heard = effectsHeard(mix, &music, 2000, 300);

    for (size_t frame = 0; frame < 2000; ++frame) {
        bool effectSounds = frame >= lookAheadDelayFrames && frame < lookAheadDelayFrames + 500;
        int16_t effect = effectSounds ? 3000 : 0;
        ASSERT_EQ(heard[frame * 2], piece[frame * 2] + effect) << "frame " << frame;
        ASSERT_EQ(heard[frame * 2 + 1], piece[frame * 2 + 1] + effect) << "frame " << frame;
    }
}

struct MusicFill {
    size_t pieceFrames;
    size_t bufferFrames;
};

class MusicOutput : public ::testing::TestWithParam<MusicFill> {};

// The music's own output is the piece, repeated, whatever the effects do and
// wherever its buffers fall against the piece's end.
TEST_P(MusicOutput, IsThePieceRepeatedUntouched)
{
    EffectsMix mix;
    MusicLoop music;
    SoundSamples piece = countingFrames(GetParam().pieceFrames);
    ASSERT_TRUE(startMusic(music, addMusic(music, musicOf(piece))));
    startPlayback(mix, addEffectSample(mix, levelFrames(4000, 30000)));

    const size_t bufferSamples = GetParam().bufferFrames * 2;
    SoundSamples heard(bufferSamples * 12);
    for (size_t filled = 0; filled < heard.size(); filled += bufferSamples) {
        effectsHeard(mix, nullptr, 256);
        fillMusicOutput(music, heard.data() + filled, bufferSamples);
    }

    for (size_t index = 0; index < heard.size(); ++index)
        ASSERT_EQ(heard[index], piece[index % piece.size()]) << "sample " << index;
}

INSTANTIATE_TEST_SUITE_P(Buffers, MusicOutput,
                         ::testing::Values(MusicFill{7, 10}, MusicFill{1000, 1000}, MusicFill{1000, 333},
                                           MusicFill{5, 4096}));

TEST(AudioMixer, TheMusicOutputFallsSilentWhenItsMusicIsTaken)
{
    MusicLoop music;
    AudioHandle piece = addMusic(music, musicOf(levelFrames(100, 1500)));
    ASSERT_TRUE(startMusic(music, piece));
    SoundSamples heard(400, -1);

    EXPECT_EQ(takeMusic(music, piece).size(), 200u);
    fillMusicOutput(music, heard.data(), heard.size());

    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t value) { return value == 0; }));
    EXPECT_FALSE(startMusic(music, piece));
    EXPECT_EQ(playingMusicPeak(music), 0);
}

}  // namespace
