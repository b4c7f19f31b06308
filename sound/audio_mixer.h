#pragma once
// The game's mix, apart from any sound device: effect playbacks that overlap
// a few times each and fade out when taken over, summed on a bus of their own
// and limited; and one piece of music that loops. It is fed decoded 16-bit
// interleaved stereo samples and fills the buffers it is handed; it holds no
// lock and calls nothing outside itself, so the audio output guards it and
// runs it on the sound device's threads.
//
// Handles are indices + 1 into the lists. Entries are emptied, never removed,
// so a handle is never reused for another sound.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/audio_output.h"
#include "sound/effects_limiter.h"

using SoundSamples = std::vector<int16_t>;  // interleaved stereo at audioOutputRate

struct Playback {
    size_t playedSamples = 0;  // into the sample's interleaved data
    bool sounding = false;
    uint64_t startOrder = 0;  // the mix's playCount when it last started
    // A playback taken over while sounding fades out from where it was, beside
    // its restart, instead of stopping mid-waveform with a click.
    size_t fadingSamples = 0;
    int32_t fadeFramesLeft = 0;
};

struct EffectSample {
    SoundSamples sound;  // empty once released
    std::array<Playback, playbacksPerSample> playbacks{};
};

struct EffectsMix {
    std::vector<EffectSample> samples;
    uint64_t playCount = 0;
    EffectsLimiter limiter;
    std::vector<float> bus;  // working buffer; reserve it before mixing, so mixing never allocates
};

struct LoopedMusic {
    SoundSamples sound;  // the whole piece; empty once released
    float peak = 0;      // of its samples, as a fraction of full scale
};

struct MusicLoop {
    std::vector<LoopedMusic> musics;
    AudioHandle playing = 0;  // 0 for none
    size_t playedSamples = 0;
};

// Takes a decoded effect; its handle, or 0 when the sound holds no frame.
AudioHandle addEffectSample(EffectsMix& mix, SoundSamples sound);

// Starts a playback of the sample from its beginning; while all of its
// playbacks are busy, the one that started first restarts and what it was
// playing fades out beside it over takeOverFadeFrames.
void startPlayback(EffectsMix& mix, AudioHandle sample);

int32_t playbacksSounding(const EffectsMix& mix);

// Cuts off every playback at once, fading ones too.
void cutOffPlaybacks(EffectsMix& mix);

// Fills output with the effects summed and limited under the limiter's
// ceiling, and, when music is given (the music has no output of its own),
// the music added after the limiter, unscaled.
void fillEffectsOutput(EffectsMix& mix, MusicLoop* music, int16_t* output, size_t sampleCount);

// The largest magnitude of the samples, as a fraction of full scale.
float peakOf(const SoundSamples& sound);

// Takes a decoded piece of music; its handle, or 0 when it holds no frame.
AudioHandle addMusic(MusicLoop& loop, LoopedMusic music);

// Plays the music from its beginning in place of any other; false, and no
// change, for an empty handle.
bool startMusic(MusicLoop& loop, AudioHandle music);

// Stops the music if it plays and hands its samples back, so the caller frees
// them outside its lock; its handle is empty after.
SoundSamples takeMusic(MusicLoop& loop, AudioHandle music);

// The peak of the music playing, as a fraction of full scale; 0 for none.
float playingMusicPeak(const MusicLoop& loop);

// Fills output with the music alone, as it loops; silence when none plays.
void fillMusicOutput(MusicLoop& loop, int16_t* output, size_t sampleCount);

// Empties every sound; the handles stay empty for good.
void releaseSounds(EffectsMix& mix, MusicLoop& loop);
