#include "resources/audio_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <vector>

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

// A sample owns a fixed run of mixer channels, one per overlapping playback.
struct LoadedSample {
    Mix_Chunk* chunk = nullptr;  // null once released
    int32_t firstChannel = 0;
    std::array<uint64_t, playbacksPerSample> startOrder{};  // playCount when each channel last started
};

// Handles are indices + 1 into these lists. Entries are emptied, never
// removed, so a handle is never reused for another object.
struct AudioState {
    bool open = false;
    bool closesAtExit = false;
    int32_t channelsInUse = 0;
    uint64_t playCount = 0;
    std::vector<LoadedSample> samples;
    std::vector<Mix_Music*> musics;  // null once released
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

// A free channel of the sample if there is one, else the one that started
// first. The order is counted here rather than taken from the mixer's channel
// groups, which date each start to the millisecond: two plays within one
// millisecond would tie, and the newer one would be cut off instead.
int32_t channelSlotFor(const LoadedSample& sample)
{
    int32_t oldest = 0;
    for (int32_t slot = 0; slot < playbacksPerSample; ++slot) {
        if (!Mix_Playing(sample.firstChannel + slot))
            return slot;
        if (sample.startOrder[slot] < sample.startOrder[oldest])
            oldest = slot;
    }
    return oldest;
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
    Mix_AllocateChannels(0);
    state.open = true;
    state.channelsInUse = 0;
    if (!state.closesAtExit)
        state.closesAtExit = std::atexit(closeAudioOutput) == 0;
    return true;
}

void closeAudioOutput()
{
    if (!state.open)
        return;
    Mix_HaltChannel(-1);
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
    LoadedSample sample;
    sample.chunk = chunk;
    sample.firstChannel = state.channelsInUse;
    state.channelsInUse += playbacksPerSample;
    Mix_AllocateChannels(state.channelsInUse);
    state.samples.push_back(sample);
    return static_cast<AudioHandle>(state.samples.size());
}

void playSample(AudioHandle handle)
{
    LoadedSample* sample = findSample(handle);
    if (!sample)
        return;
    int32_t slot = channelSlotFor(*sample);
    if (Mix_PlayChannel(sample->firstChannel + slot, sample->chunk, 0) < 0)
        return;
    sample->startOrder[slot] = ++state.playCount;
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
