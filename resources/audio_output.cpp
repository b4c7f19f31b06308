#include "resources/audio_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "resources/effects_limiter.h"

namespace {

// The libraries under the mixer (ALSA when there is no sound card, mpg123 on
// a damaged file) print their complaints to stderr. A missing device or file
// is an ordinary, silent case for the game, so opening and loading run with
// stderr pointed at /dev/null.
struct QuietStderr {
    int saved = dup(STDERR_FILENO);

    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
    QuietStderr()
    {
        if (saved < 0)
            return;
        int null = open("/dev/null", O_WRONLY);
        if (null < 0)
            return;
        dup2(null, STDERR_FILENO);
        close(null);
    }

    ~QuietStderr()
    {
        if (saved < 0)
            return;
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
};

constexpr float fullScale = 32768.0f;  // a 16-bit sample's value at 1.0

// The mix is made here, in float: the effects summed and limited on a bus of
// their own, then the music added unscaled. SDL_mixer's own channels add in
// 16 bits and square off every sum past full scale, which no limiter after
// them could undo, so it only opens the device and calls mixOutput.
struct Playback {
    size_t playedSamples = 0;  // into the sample's interleaved data
    bool sounding = false;
    uint64_t startOrder = 0;  // playCount when it last started
    // A playback taken over while sounding fades out from where it was, beside
    // its restart, instead of stopping mid-waveform with a click.
    size_t fadingSamples = 0;
    int32_t fadeFramesLeft = 0;
};

struct LoadedSample {
    Mix_Chunk* chunk = nullptr;  // null once released
    std::array<Playback, playbacksPerSample> playbacks{};
};

struct LoadedMusic {
    Mix_Chunk* chunk = nullptr;  // the whole piece, decoded; null once released
    float peak = 0;              // of its samples, as a fraction of full scale
};

// A lock whose holder runs at the priority of the highest thread waiting for
// it (priority inheritance): the main thread, preempted by ordinary programs
// inside its few instructions under the lock, is carried ahead of them while
// the real-time mixing thread waits.
struct MixingLock {
    pthread_mutex_t mutex;

    MixingLock(const MixingLock&) = delete;
    MixingLock& operator=(const MixingLock&) = delete;
    MixingLock()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~MixingLock() { pthread_mutex_destroy(&mutex); }

    void lock() { pthread_mutex_lock(&mutex); }
    void unlock() { pthread_mutex_unlock(&mutex); }
};

// Handles are indices + 1 into these lists. Entries are emptied, never
// removed, so a handle is never reused for another object.
struct AudioState {
    bool open = false;
    bool closesAtExit = false;
    uint64_t playCount = 0;
    std::vector<LoadedSample> samples;
    std::vector<LoadedMusic> musics;
    AudioHandle playingMusic = 0;  // 0 for none
    size_t musicPlayedSamples = 0;
    // The music's own output, deep-buffered; 0 when it could not be opened and
    // the music is mixed with the effects instead.
    SDL_AudioDeviceID musicOutput = 0;
    // Guards everything the mixing and music threads read. The main thread
    // holds it only to flip a few fields, never across a load, a release or a
    // call into SDL, and the music thread only to copy one buffer, so the
    // mixing thread never waits on it for more than moments.
    MixingLock mixing;
    std::vector<float> effectsBus;  // the mixing thread's working buffer, sized at open
    bool raisesMixingThread = false;  // until the mixing thread has asked for real-time scheduling
    EffectsLimiter limiter;
};

// Built before main, so its destructor runs after closeAudioOutput at exit.
AudioState state;

LoadedSample* findSample(AudioHandle handle)
{
    if (handle == 0 || handle > state.samples.size())
        return nullptr;
    LoadedSample& sample = state.samples[handle - 1];
    return sample.chunk ? &sample : nullptr;
}

LoadedMusic* findMusic(AudioHandle handle)
{
    if (handle == 0 || handle > state.musics.size())
        return nullptr;
    LoadedMusic& music = state.musics[handle - 1];
    return music.chunk ? &music : nullptr;
}

size_t sampleCount(const Mix_Chunk& chunk) { return chunk.alen / sizeof(int16_t); }

const int16_t* sampleData(const Mix_Chunk& chunk) { return reinterpret_cast<const int16_t*>(chunk.abuf); }

// A free playback of the sample if there is one, else the one that started first.
Playback& playbackFor(LoadedSample& sample)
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

void addPlayback(std::vector<float>& bus, const Mix_Chunk& chunk, Playback& playback)
{
    const int16_t* sound = sampleData(chunk);
    size_t count = std::min(bus.size(), sampleCount(chunk) - playback.playedSamples);
    for (size_t index = 0; index < count; ++index)
        bus[index] += sound[playback.playedSamples + index] / fullScale;
    playback.playedSamples += count;
    playback.sounding = playback.playedSamples < sampleCount(chunk);
}

// A straight ramp from just under 1 to just over 0.
void addFadingTail(std::vector<float>& bus, const Mix_Chunk& chunk, Playback& playback)
{
    const int16_t* sound = sampleData(chunk);
    for (size_t index = 0; index < bus.size() && playback.fadeFramesLeft > 0; index += audioOutputChannels) {
        if (playback.fadingSamples >= sampleCount(chunk)) {
            playback.fadeFramesLeft = 0;
            break;
        }
        float gain = static_cast<float>(playback.fadeFramesLeft) / (takeOverFadeFrames + 1) / fullScale;
        for (int32_t channel = 0; channel < audioOutputChannels; ++channel)
            bus[index + channel] += sound[playback.fadingSamples + channel] * gain;
        playback.fadingSamples += audioOutputChannels;
        --playback.fadeFramesLeft;
    }
}

void addEffects(std::vector<float>& bus)
{
    for (LoadedSample& sample : state.samples) {
        if (!sample.chunk)
            continue;
        for (Playback& playback : sample.playbacks) {
            if (playback.sounding)
                addPlayback(bus, *sample.chunk, playback);
            addFadingTail(bus, *sample.chunk, playback);
        }
    }
}

// The music's next sample, as it loops.
int16_t nextMusicSample(const LoadedMusic& music)
{
    int16_t sample = sampleData(*music.chunk)[state.musicPlayedSamples];
    if (++state.musicPlayedSamples == sampleCount(*music.chunk))
        state.musicPlayedSamples = 0;
    return sample;
}

void addMusic(std::vector<float>& bus)
{
    LoadedMusic* music = findMusic(state.playingMusic);
    if (!music)
        return;
    for (float& sample : bus)
        sample += nextMusicSample(*music) / fullScale;
}

// Linux shares the processors out between sessions first, so on a busy
// desktop the mixing thread waits behind the game's own drawing, however high
// its nice value. Where the system allows it (root, or the real-time limit
// the audio group has on many desktops), the thread is moved ahead of every
// ordinary one; it asks once, and else stays as SDL left it.
void raiseMixingThreadOnce()
{
    if (!state.raisesMixingThread)
        return;
    state.raisesMixingThread = false;
    sched_param lowestRealTime{};
    lowestRealTime.sched_priority = sched_get_priority_min(SCHED_RR);
    pthread_setschedparam(pthread_self(), SCHED_RR, &lowestRealTime);
}

// Runs on the mixing thread, in place of what SDL_mixer wrote (silence: it
// has no channel and no music of its own). Touches only memory: no file, no
// decoder, no allocation once the bus has its size.
void mixOutput(void*, Uint8* stream, int bytes)
{
    raiseMixingThreadOnce();
    int16_t* output = reinterpret_cast<int16_t*>(stream);
    std::vector<float>& bus = state.effectsBus;
    bus.assign(static_cast<size_t>(bytes) / sizeof(int16_t), 0.0f);
    std::lock_guard<MixingLock> lock(state.mixing);
    addEffects(bus);
    limitFrames(state.limiter, bus.data(), bus.size() / audioOutputChannels);
    if (!state.musicOutput)
        addMusic(bus);
    for (size_t index = 0; index < bus.size(); ++index)
        output[index] = static_cast<int16_t>(std::lrint(std::clamp(bus[index] * fullScale, -fullScale, fullScale - 1)));
}

// Runs on the music output's own thread; the server adds what it writes to
// the effects, so the music is never scaled by them.
void playMusicOutput(void*, Uint8* stream, int bytes)
{
    int16_t* output = reinterpret_cast<int16_t*>(stream);
    size_t count = static_cast<size_t>(bytes) / sizeof(int16_t);
    std::lock_guard<MixingLock> lock(state.mixing);
    LoadedMusic* music = findMusic(state.playingMusic);
    for (size_t index = 0; index < count; ++index)
        output[index] = music ? nextMusicSample(*music) : 0;
}

float peakOf(const Mix_Chunk& chunk)
{
    int32_t peak = 0;
    for (size_t index = 0; index < sampleCount(chunk); ++index)
        peak = std::max(peak, std::abs(int32_t{sampleData(chunk)[index]}));
    return peak / fullScale;
}

// A whole sound file decoded to the output's format; null when it cannot be
// read or holds no frame (a file cut off before its first sound frame).
Mix_Chunk* decodeWhole(const char* path)
{
    QuietStderr quiet;
    Mix_Chunk* chunk = Mix_LoadWAV(path);
    if (chunk && chunk->alen == 0) {
        Mix_FreeChunk(chunk);
        return nullptr;
    }
    return chunk;
}

// SDL's disk and dummy drivers mix as fast as they are let: ahead of every
// ordinary thread they would take a whole processor.
bool playsToADevice()
{
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && std::strcmp(driver, "disk") != 0 && std::strcmp(driver, "dummy") != 0;
}

// PulseAudio (and PipeWire's PulseAudio service) would otherwise be asked to
// buffer one mixing buffer only, which a loaded desktop's scheduling delays
// run dry. libpulse reads the setting as each stream connects, so each output
// asks for its own while it opens; a setting the user made stays for both.
struct ServerLatency {
    bool userSet = std::getenv("PULSE_LATENCY_MSEC") != nullptr;

    ServerLatency(const ServerLatency&) = delete;
    ServerLatency& operator=(const ServerLatency&) = delete;
    ServerLatency() = default;
    ~ServerLatency()
    {
        if (!userSet)
            unsetenv("PULSE_LATENCY_MSEC");
    }

    void ask(int32_t milliseconds)
    {
        if (!userSet)
            setenv("PULSE_LATENCY_MSEC", std::to_string(milliseconds).c_str(), 1);
    }
};

// The output the effects are mixed into; sound servers list it by this name.
bool openEffectsOutput(ServerLatency& latency)
{
    latency.ask(audioServerLatencyMs);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Sound effects");
    return Mix_OpenAudioDevice(audioOutputRate, AUDIO_S16SYS, audioOutputChannels, audioMixBufferFrames, nullptr,
                               0) == 0;
}

// SDL's disk driver writes each output to the file its device is named
// after; the music's lies beside the effects' so neither overwrites the other.
std::string musicOutputName()
{
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "disk") != 0)
        return {};
    const char* effectsFile = std::getenv("SDL_DISKAUDIOFILE");
    return std::string(effectsFile ? effectsFile : "sdlaudio.raw") + ".music";
}

// A stream of the music alone, which a sound server may buffer for as long as
// a busy machine can stall it: nothing has to be heard soon after it is
// written. The effects, which must be, keep the short buffer.
SDL_AudioDeviceID openMusicOutput()
{
    SDL_AudioSpec wanted{};
    wanted.freq = audioOutputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = audioOutputChannels;
    wanted.samples = musicMixBufferFrames;
    wanted.callback = playMusicOutput;
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Music");
    std::string name = musicOutputName();
    SDL_AudioDeviceID output = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &wanted, nullptr, 0);
    if (output)
        SDL_PauseAudioDevice(output, 0);
    return output;
}

void releaseEverything()
{
    for (LoadedSample& sample : state.samples) {
        Mix_FreeChunk(sample.chunk);
        sample.chunk = nullptr;
    }
    for (LoadedMusic& music : state.musics) {
        Mix_FreeChunk(music.chunk);
        music.chunk = nullptr;
    }
    state.playingMusic = 0;
}

}  // namespace

bool openAudioOutput()
{
    if (state.open)
        return true;
    QuietStderr quiet;
    // SDL would otherwise turn SIGINT and SIGTERM into quit events that
    // nobody reads, and the game could no longer be stopped by a signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    ServerLatency latency;
    // Without a device the subsystem is left up, idle: quitting it would wait
    // for SDL's device-watching thread to wake, up to a tenth of a second of
    // start-up on every machine without a sound card.
    if (!openEffectsOutput(latency))
        return false;
    latency.ask(musicServerLatencyMs);
    state.musicOutput = openMusicOutput();
    Mix_AllocateChannels(0);
    state.effectsBus.reserve(audioMixBufferFrames * audioOutputChannels);
    state.limiter = EffectsLimiter{};
    state.raisesMixingThread = playsToADevice();
    Mix_SetPostMix(mixOutput, nullptr);
    state.open = true;
    if (!state.closesAtExit)
        state.closesAtExit = std::atexit(closeAudioOutput) == 0;
    return true;
}

void closeAudioOutput()
{
    if (!state.open)
        return;
    // Once the hook is removed the mixing thread touches no sound again.
    Mix_SetPostMix(nullptr, nullptr);
    if (state.musicOutput)
        SDL_CloseAudioDevice(state.musicOutput);
    state.musicOutput = 0;
    releaseEverything();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    state.open = false;
}

bool audioOutputIsOpen() { return state.open; }

AudioHandle loadSample(const char* path)
{
    if (!state.open)
        return 0;
    Mix_Chunk* chunk = decodeWhole(path);
    if (!chunk)
        return 0;
    LoadedSample sample;
    sample.chunk = chunk;
    std::lock_guard<MixingLock> lock(state.mixing);
    state.samples.push_back(sample);
    return static_cast<AudioHandle>(state.samples.size());
}

void playSample(AudioHandle handle)
{
    std::lock_guard<MixingLock> lock(state.mixing);
    LoadedSample* sample = findSample(handle);
    if (!sample)
        return;
    Playback& playback = playbackFor(*sample);
    if (playback.sounding) {
        playback.fadingSamples = playback.playedSamples;
        playback.fadeFramesLeft = takeOverFadeFrames;
    }
    playback.playedSamples = 0;
    playback.sounding = true;
    playback.startOrder = ++state.playCount;
}

int32_t samplesPlaying()
{
    std::lock_guard<MixingLock> lock(state.mixing);
    int32_t sounding = 0;
    for (const LoadedSample& sample : state.samples)
        for (const Playback& playback : sample.playbacks)
            sounding += sample.chunk && playback.sounding;
    return sounding;
}

void stopSamples()
{
    std::lock_guard<MixingLock> lock(state.mixing);
    for (LoadedSample& sample : state.samples)
        for (Playback& playback : sample.playbacks) {
            playback.sounding = false;
            playback.fadeFramesLeft = 0;
        }
}

AudioHandle loadMusic(const char* path)
{
    if (!state.open)
        return 0;
    LoadedMusic music;
    music.chunk = decodeWhole(path);
    if (!music.chunk)
        return 0;
    music.peak = peakOf(*music.chunk);
    std::lock_guard<MixingLock> lock(state.mixing);
    state.musics.push_back(music);
    return static_cast<AudioHandle>(state.musics.size());
}

void playMusicLooped(AudioHandle handle)
{
    std::lock_guard<MixingLock> lock(state.mixing);
    LoadedMusic* music = findMusic(handle);
    if (!music)
        return;
    state.playingMusic = handle;
    state.musicPlayedSamples = 0;
    state.limiter.ceiling = effectsCeilingOver(music->peak);
}

void freeMusic(AudioHandle handle)
{
    Mix_Chunk* released = nullptr;
    {
        std::lock_guard<MixingLock> lock(state.mixing);
        LoadedMusic* music = findMusic(handle);
        if (!music)
            return;
        if (state.playingMusic == handle) {
            state.playingMusic = 0;
            state.limiter.ceiling = mixCeiling;
        }
        std::swap(released, music->chunk);
    }
    Mix_FreeChunk(released);
}
