#include "resources/audio_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "resources/master_limiter.h"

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

// The effects are mixed here, in float, on top of the music SDL_mixer has
// written, and the whole goes through the master limiter. SDL_mixer's own
// channels add in 16 bits and square off every sum past full scale, which
// no limiter after them could undo.
struct Playback {
    size_t playedSamples = 0;  // into the sample's interleaved data
    bool sounding = false;
    uint64_t startOrder = 0;  // playCount when it last started
};

struct LoadedSample {
    Mix_Chunk* chunk = nullptr;  // null once released
    std::array<Playback, playbacksPerSample> playbacks{};
};

// Handles are indices + 1 into these lists. Entries are emptied, never
// removed, so a handle is never reused for another object.
struct AudioState {
    bool open = false;
    bool closesAtExit = false;
    uint64_t playCount = 0;
    std::vector<LoadedSample> samples;
    std::vector<Mix_Music*> musics;  // null once released
    // Guards the samples and their playbacks against the mixing thread. Never
    // held across a call into SDL_mixer, which runs the mixing under a lock
    // of its own.
    std::mutex mixing;
    std::vector<float> bus;  // the mixing thread's working buffer
    MasterLimiter limiter;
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

Mix_Music* findMusic(AudioHandle handle)
{
    if (handle == 0 || handle > state.musics.size())
        return nullptr;
    return state.musics[handle - 1];
}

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
    const int16_t* sound = reinterpret_cast<const int16_t*>(chunk.abuf);
    size_t total = chunk.alen / sizeof(int16_t);
    size_t count = std::min(bus.size(), total - playback.playedSamples);
    for (size_t index = 0; index < count; ++index)
        bus[index] += sound[playback.playedSamples + index] / fullScale;
    playback.playedSamples += count;
    playback.sounding = playback.playedSamples < total;
}

void addEffects(std::vector<float>& bus)
{
    std::lock_guard<std::mutex> lock(state.mixing);
    for (LoadedSample& sample : state.samples)
        for (Playback& playback : sample.playbacks)
            if (sample.chunk && playback.sounding)
                addPlayback(bus, *sample.chunk, playback);
}

// Runs on the mixing thread after SDL_mixer has written the music.
void mixMasterBus(void*, Uint8* stream, int bytes)
{
    int16_t* output = reinterpret_cast<int16_t*>(stream);
    std::vector<float>& bus = state.bus;
    bus.resize(static_cast<size_t>(bytes) / sizeof(int16_t));  // allocates only the first time
    for (size_t index = 0; index < bus.size(); ++index)
        bus[index] = output[index] / fullScale;
    addEffects(bus);
    limitFrames(state.limiter, bus.data(), bus.size() / audioOutputChannels);
    for (size_t index = 0; index < bus.size(); ++index)
        output[index] = static_cast<int16_t>(std::lrint(std::clamp(bus[index] * fullScale, -fullScale, fullScale - 1)));
}

void releaseEverything()
{
    for (LoadedSample& sample : state.samples) {
        Mix_FreeChunk(sample.chunk);
        sample.chunk = nullptr;
    }
    for (Mix_Music*& music : state.musics) {
        Mix_FreeMusic(music);
        music = nullptr;
    }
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
    // Without a device the subsystem is left up, idle: quitting it would wait
    // for SDL's device-watching thread to wake, up to a tenth of a second of
    // start-up on every machine without a sound card.
    if (Mix_OpenAudioDevice(audioOutputRate, AUDIO_S16SYS, audioOutputChannels,
                            audioMixBufferFrames, nullptr, 0) != 0)
        return false;
    // No channel of SDL_mixer's own: the effects are mixed by mixMasterBus.
    Mix_AllocateChannels(0);
    state.limiter = MasterLimiter{};
    Mix_SetPostMix(mixMasterBus, nullptr);
    state.open = true;
    if (!state.closesAtExit)
        state.closesAtExit = std::atexit(closeAudioOutput) == 0;
    return true;
}

void closeAudioOutput()
{
    if (!state.open)
        return;
    // Once the hook is removed the mixing thread touches no sample again.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltMusic();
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
    QuietStderr quiet;
    Mix_Chunk* chunk = Mix_LoadWAV(path);
    if (!chunk)
        return 0;
    // A file cut off before its first sound frame decodes to nothing; it is
    // as good as missing.
    if (chunk->alen == 0) {
        Mix_FreeChunk(chunk);
        return 0;
    }
    std::lock_guard<std::mutex> lock(state.mixing);
    LoadedSample sample;
    sample.chunk = chunk;
    state.samples.push_back(sample);
    return static_cast<AudioHandle>(state.samples.size());
}

void playSample(AudioHandle handle)
{
    std::lock_guard<std::mutex> lock(state.mixing);
    LoadedSample* sample = findSample(handle);
    if (!sample)
        return;
    Playback& playback = playbackFor(*sample);
    playback.playedSamples = 0;
    playback.sounding = true;
    playback.startOrder = ++state.playCount;
}

int32_t samplesPlaying()
{
    std::lock_guard<std::mutex> lock(state.mixing);
    int32_t sounding = 0;
    for (const LoadedSample& sample : state.samples)
        for (const Playback& playback : sample.playbacks)
            sounding += sample.chunk && playback.sounding;
    return sounding;
}

void stopSamples()
{
    std::lock_guard<std::mutex> lock(state.mixing);
    for (LoadedSample& sample : state.samples)
        for (Playback& playback : sample.playbacks)
            playback.sounding = false;
}

AudioHandle loadMusic(const char* path)
{
    if (!state.open)
        return 0;
    QuietStderr quiet;
    Mix_Music* music = Mix_LoadMUS(path);
    if (!music)
        return 0;
    state.musics.push_back(music);
    return static_cast<AudioHandle>(state.musics.size());
}

void playMusicLooped(AudioHandle handle)
{
    Mix_Music* music = findMusic(handle);
    if (!music)
        return;
    Mix_PlayMusic(music, -1);
}

void freeMusic(AudioHandle handle)
{
    Mix_Music* music = findMusic(handle);
    if (!music)
        return;
    Mix_FreeMusic(music);
    state.musics[handle - 1] = nullptr;
}
