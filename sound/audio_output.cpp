#include "sound/audio_output.h"

#include <cstdlib>
#include <iterator>
#include <mutex>
#include <utility>

#include "sound/audio_mixer.h"
#include "sound/mixing_lock.h"
#include "sound/sound_decoder.h"
#include "sound/sound_device.h"

namespace {

// The back ends the game tries, in this order.
const SoundBackEnd* const gameBackEnds[] = {&sdlBackEnd, &pipeWireBackEnd};

struct AudioState {
    bool open = false;
    bool closesAtExit = false;
    // Set before the outputs start, and never changed while they play.
    bool musicWithEffects = false;  // the music has no output of its own and is mixed into the effects'
    // Whether the fillers mix; false once the outputs closed, or were left
    // behind by a closing that could not wait for them. Guarded by both locks.
    bool mixing = false;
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

// Never destroyed: outputs left behind by a closing may still call the
// fillers while the process exits.
AudioState& state = *new AudioState;

void fillSilence(int16_t* output, size_t sampleCount) { std::fill(output, output + sampleCount, int16_t{0}); }

void fillEffects(int16_t* output, size_t sampleCount)
{
    std::lock_guard<MixingLock> lock(state.effectsLock);
    if (!state.mixing) {
        fillSilence(output, sampleCount);
        return;
    }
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
    if (!state.mixing) {
        fillSilence(output, sampleCount);
        return;
    }
    fillMusicOutput(state.music, output, sampleCount);
}

// Whatever the outputs' threads still do, they mix nothing from here on.
void stopMixing()
{
    std::lock_guard<MixingLock> lock(state.effectsLock);
    std::lock_guard<MixingLock> musicLock(state.musicLock);
    state.mixing = false;
    releaseSounds(state.effects, state.music);
}

// The effects leave room under the mix's ceiling for the music's peak.
void fitEffectsUnderMusic(float musicPeak)
{
    std::lock_guard<MixingLock> lock(state.effectsLock);
    state.effects.limiter.ceiling = effectsCeilingOver(musicPeak);
}

}  // namespace

bool openAudioOutput() { return openAudioOutputOn(gameBackEnds, std::size(gameBackEnds)); }

// Everything the fillers read is in place before the outputs start.
bool openAudioOutputOn(const SoundBackEnd* const* backEnds, size_t backEndCount)
{
    if (state.open)
        return true;
    state.effects.bus.reserve(audioMixBufferFrames * audioOutputChannels);
    state.effects.limiter = EffectsLimiter{};
    if (!openSoundOutputs(backEnds, backEndCount, fillEffects, fillMusic))
        return false;
    state.musicWithEffects = !musicHasItsOwnOutput();
    state.mixing = true;
    state.open = true;
    startSoundOutputs();
    if (!state.closesAtExit)
        state.closesAtExit = std::atexit(closeAudioOutput) == 0;
    return true;
}

void closeAudioOutput()
{
    if (!state.open)
        return;
    closeSoundOutputs();
    stopMixing();
    state.open = false;
}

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

// Asked only by the tests (declared in tests/pulled_sound.h), but defined
// here: they read the effects' mix, which only this file holds, under the
// lock it keeps from the mixing threads.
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
