/*
 * Mixes overlapping effect playbacks and one looping piece of music into 16-bit stereo buffers.
 * Effects are summed as floats on the mix's bus, pass through the limiter and become integers
 * last, while music either joins the bus after the limiter or is copied out by itself. Positions
 * are kept in EffectsMix and MusicLoop, so each fill continues where the one before stopped.
 */
#include "sound/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr float fullScale = 32768.0f;  // a 16-bit sample's value at 1.0

// Handle 3 is sounds[2]. An emptied entry gives null like an unknown handle, so a sound found here
// has at least one sample, which the music loops need when they wrap their position.
template <typename Sound>
Sound* findSound(std::vector<Sound>& sounds, AudioHandle handle)
{
    if (handle == 0 || handle > sounds.size())
        return nullptr;
    Sound& sound = sounds[handle - 1];
    return sound.sound.empty() ? nullptr : &sound;
}

// A free playback of the sample if there is one, else the one that started first.
Playback& playbackFor(EffectSample& sample)
{
    Playback* oldest = &sample.playbacks[0];
    for (Playback& playback : sample.playbacks) {
        if (!playback.sounding)
            return playback;
        if (playback.startOrder < oldest->startOrder)
            oldest = &playback;
    }
    return *oldest;
}

void addPlayback(std::vector<float>& bus, const SoundSamples& sound, Playback& playback)
{
    // The position never passes the sound's end, so the subtraction cannot wrap. With a bus of
    // 3528 samples and a sound of 5000, the first fill adds 3528 and the second 1472, which ends
    // the playback.
    size_t count = std::min(bus.size(), sound.size() - playback.playedSamples);
    for (size_t index = 0; index < count; ++index)
        bus[index] += sound[playback.playedSamples + index] / fullScale;
    playback.playedSamples += count;
    playback.sounding = playback.playedSamples < sound.size();
}

// A straight ramp from just under 1 to just over 0.
void addFadingTail(std::vector<float>& bus, const SoundSamples& sound, Playback& playback)
{
    for (size_t index = 0; index < bus.size() && playback.fadeFramesLeft > 0; index += audioOutputChannels) {
        if (playback.fadingSamples >= sound.size()) {
            playback.fadeFramesLeft = 0;
            break;
        }
        // With 220 fade frames the gain runs from 220/221 down to 1/221. The count and position
        // stay in the playback, so a fade may span several buffers.
        float gain = static_cast<float>(playback.fadeFramesLeft) / (takeOverFadeFrames + 1) / fullScale;
        for (int32_t channel = 0; channel < audioOutputChannels; ++channel)
            bus[index + channel] += sound[playback.fadingSamples + channel] * gain;
        playback.fadingSamples += audioOutputChannels;
        --playback.fadeFramesLeft;
    }
}

void addEffects(EffectsMix& mix)
{
    for (EffectSample& sample : mix.samples) {
        // A released sound can still have playbacks marked as sounding, and their positions would
        // lie past its end.
        if (sample.sound.empty())
            continue;
        for (Playback& playback : sample.playbacks) {
            if (playback.sounding)
                addPlayback(mix.bus, sample.sound, playback);
            // Added even when the playback is not sounding, since a very short restart can end
            // before the tail does.
            addFadingTail(mix.bus, sample.sound, playback);
        }
    }
}

// The music's next sample, as it loops.
int16_t nextMusicSample(MusicLoop& loop, const SoundSamples& sound)
{
    int16_t sample = sound[loop.playedSamples];
    if (++loop.playedSamples == sound.size())
        loop.playedSamples = 0;
    return sample;
}

void addMusicTo(std::vector<float>& bus, MusicLoop& loop)
{
    LoopedMusic* music = findSound(loop.musics, loop.playing);
    if (!music)
        return;
    for (float& sample : bus)
        sample += nextMusicSample(loop, music->sound) / fullScale;
}

}  // namespace

float peakOf(const SoundSamples& sound)
{
    int32_t peak = 0;
    // Widened first because the magnitude of -32768 does not fit 16 bits; that sample gives a peak
    // of exactly 1.
    for (int16_t sample : sound)
        peak = std::max(peak, std::abs(int32_t{sample}));
    return peak / fullScale;
}

AudioHandle addEffectSample(EffectsMix& mix, SoundSamples sound)
{
    if (sound.empty())
        return 0;
    EffectSample sample;
    sample.sound = std::move(sound);
    mix.samples.push_back(std::move(sample));
    return static_cast<AudioHandle>(mix.samples.size());
}

void startPlayback(EffectsMix& mix, AudioHandle handle)
{
    EffectSample* sample = findSound(mix.samples, handle);
    if (!sample)
        return;
    Playback& playback = playbackFor(*sample);
    if (playback.sounding) {
        // The tail takes the old position before it is reset below. A tail still fading from an
        // earlier takeover is replaced.
        playback.fadingSamples = playback.playedSamples;
        playback.fadeFramesLeft = takeOverFadeFrames;
    }
    playback.playedSamples = 0;
    playback.sounding = true;
    playback.startOrder = ++mix.playCount;
}

int32_t playbacksSounding(const EffectsMix& mix)
{
    int32_t sounding = 0;
    for (const EffectSample& sample : mix.samples)
        for (const Playback& playback : sample.playbacks)
            sounding += !sample.sound.empty() && playback.sounding;
    // The flag alone is not enough, as releaseSounds leaves it set.
    return sounding;
}

void cutOffPlaybacks(EffectsMix& mix)
{
    for (EffectSample& sample : mix.samples)
        for (Playback& playback : sample.playbacks) {
            playback.sounding = false;
            playback.fadeFramesLeft = 0;
        }
}

void fillEffectsOutput(EffectsMix& mix, MusicLoop* music, int16_t* output, size_t sampleCount)
{
    std::vector<float>& bus = mix.bus;
    bus.assign(sampleCount, 0.0f);
    addEffects(mix);
    // Runs even when no effect sounds, because the limiter delays frames and must still hand out
    // the last ones.
    limitFrames(mix.limiter, bus.data(), bus.size() / audioOutputChannels);
    if (music)
        addMusicTo(bus, *music);
    // A bus value of 1.0 would become 32768, one more than int16_t holds, so the top is clamped to
    // 32767.
    for (size_t index = 0; index < bus.size(); ++index)
        output[index] = static_cast<int16_t>(std::lrint(std::clamp(bus[index] * fullScale, -fullScale, fullScale - 1)));
}

AudioHandle addMusic(MusicLoop& loop, LoopedMusic music)
{
    if (music.sound.empty())
        return 0;
    loop.musics.push_back(std::move(music));
    return static_cast<AudioHandle>(loop.musics.size());
}

bool startMusic(MusicLoop& loop, AudioHandle handle)
{
    if (!findSound(loop.musics, handle))
        return false;
    loop.playing = handle;
    loop.playedSamples = 0;
    return true;
}

SoundSamples takeMusic(MusicLoop& loop, AudioHandle handle)
{
    LoopedMusic* music = findSound(loop.musics, handle);
    if (!music)
        return {};
    // playingMusicPeak indexes by this handle without checking for an emptied entry, so it must
    // not outlive the samples.
    if (loop.playing == handle)
        loop.playing = 0;
    return std::exchange(music->sound, SoundSamples{});
}

float playingMusicPeak(const MusicLoop& loop)
{
    if (loop.playing == 0)
        return 0;
    return loop.musics[loop.playing - 1].peak;
}

// Copies whole runs of the piece, up to its end and again from its beginning.
void fillMusicOutput(MusicLoop& loop, int16_t* output, size_t sampleCount)
{
    LoopedMusic* music = findSound(loop.musics, loop.playing);
    if (!music) {
        std::fill(output, output + sampleCount, int16_t{0});
        return;
    }
    const SoundSamples& sound = music->sound;
    for (size_t filled = 0; filled < sampleCount;) {
        // With 10 samples, position 8 and 6 wanted, it copies 2, wraps to 0, then copies 4. A
        // piece shorter than the buffer simply repeats within it.
        size_t run = std::min(sampleCount - filled, sound.size() - loop.playedSamples);
        std::copy_n(sound.begin() + static_cast<std::ptrdiff_t>(loop.playedSamples), run, output + filled);
        filled += run;
        loop.playedSamples = (loop.playedSamples + run) % sound.size();
    }
}

void releaseSounds(EffectsMix& mix, MusicLoop& loop)
{
    // Assigning a new vector gives the memory back, where clear would keep the capacity.
    for (EffectSample& sample : mix.samples)
        sample.sound = SoundSamples{};
    for (LoopedMusic& music : loop.musics)
        music.sound = SoundSamples{};
    loop.playing = 0;
}
