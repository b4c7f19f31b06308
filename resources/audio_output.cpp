#include "resources/audio_output.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "resources/audio_device.h"
#include "resources/audio_mixer.h"

namespace {

struct AudioState {
    bool open = false;
    bool closesAtExit = false;
    bool musicWithEffects = false;  // the music has no output of its own and is mixed into the effects'
    EffectsMix effects;
    MusicLoop music;
    // Each guards what the main thread shares with one output's thread. The
    // main thread holds them only to flip a few fields, never across a load,
    // a release or a call into the device, and the music's output holds its
    // own lock only to copy its buffer, so the effects' real-time thread never
    // waits for more than moments. Where the music is mixed with the effects,
    // their thread takes the music's lock inside its own.
    MixingLock effectsLock;
    MixingLock musicLock;
};

// Built before main, so its destructor runs after closeAudioOutput at exit.
AudioState state;

void fillEffects(int16_t* output, size_t sampleCount)
{
    std::lock_guard<MixingLock> lock(state.effectsLock);
    if (!state.musicWithEffects) {
        fillEffectsOutput(state.effects, nullptr, output, sampleCount);
        return;
    }
    std::lock_guard<MixingLock> musicLock(state.musicLock);
    fillEffectsOutput(state.effects, &state.music, output, sampleCount);
}

void fillMusic(int16_t* output, size_t sampleCount)
{
    std::lock_guard<MixingLock> lock(state.musicLock);
    fillMusicOutput(state.music, output, sampleCount);
}

// The effects leave room under the mix's ceiling for the music's peak.
void fitEffectsUnderMusic(float musicPeak)
{
    std::lock_guard<MixingLock> lock(state.effectsLock);
    state.effects.limiter.ceiling = effectsCeilingOver(musicPeak);
}

}  // namespace

bool openAudioOutput()
{
    if (state.open)
        return true;
    state.effects.bus.reserve(audioMixBufferFrames * audioOutputChannels);
    state.effects.limiter = EffectsLimiter{};
    if (!openSoundOutputs(fillEffects, fillMusic))
        return false;
    state.musicWithEffects = !musicHasItsOwnOutput();
    state.open = true;
    if (!state.closesAtExit)
        state.closesAtExit = std::atexit(closeAudioOutput) == 0;
    return true;
}

void closeAudioOutput()
{
    if (!state.open)
        return;
    closeSoundOutputs();
    releaseSounds(state.effects, state.music);
    state.open = false;
}

bool audioOutputIsOpen() { return state.open; }

AudioHandle loadSample(const char* path)
{
    if (!state.open)
        return 0;
    SoundSamples sound = decodeSoundFile(path);
    std::lock_guard<MixingLock> lock(state.effectsLock);
    return addEffectSample(state.effects, std::move(sound));
}

void playSample(AudioHandle sample)
{
    std::lock_guard<MixingLock> lock(state.effectsLock);
    startPlayback(state.effects, sample);
}

int32_t samplesPlaying()
{
    std::lock_guard<MixingLock> lock(state.effectsLock);
    return playbacksSounding(state.effects);
}

void stopSamples()
{
    std::lock_guard<MixingLock> lock(state.effectsLock);
    cutOffPlaybacks(state.effects);
}

AudioHandle loadMusic(const char* path)
{
    if (!state.open)
        return 0;
    LoopedMusic music;
    music.sound = decodeSoundFile(path);
    music.peak = peakOf(music.sound);
    std::lock_guard<MixingLock> lock(state.musicLock);
    return addMusic(state.music, std::move(music));
}

void playMusicLooped(AudioHandle music)
{
    float peak = 0;
    {
        std::lock_guard<MixingLock> lock(state.musicLock);
        if (!startMusic(state.music, music))
            return;
        peak = playingMusicPeak(state.music);
    }
    fitEffectsUnderMusic(peak);
}

void freeMusic(AudioHandle music)
{
    SoundSamples released;
    float peak = 0;
    {
        std::lock_guard<MixingLock> lock(state.musicLock);
        released = takeMusic(state.music, music);
        peak = playingMusicPeak(state.music);
    }
    if (!released.empty())
        fitEffectsUnderMusic(peak);
}
