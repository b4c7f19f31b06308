#include "resources/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "resources/audio_output.h"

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

struct SoundDevice {
    FillOutput fillEffects = nullptr;
    FillOutput fillMusic = nullptr;
    // The music's own output; 0 when it could not be opened.
    SDL_AudioDeviceID musicOutput = 0;
    bool raisesMixingThread = false;  // until the mixing thread has asked for real-time scheduling
};

SoundDevice device;

// Linux shares the processors out between sessions first, so on a busy
// desktop the mixing thread waits behind the game's own drawing, however high
// its nice value. Where the system allows it (root, or the real-time limit
// the audio group has on many desktops), the thread is moved ahead of every
// ordinary one; it asks once, and else stays as SDL left it.
void raiseMixingThreadOnce()
{
    if (!device.raisesMixingThread)
        return;
    device.raisesMixingThread = false;
    sched_param lowestRealTime{};
    lowestRealTime.sched_priority = sched_get_priority_min(SCHED_RR);
    pthread_setschedparam(pthread_self(), SCHED_RR, &lowestRealTime);
}

// Runs on the mixing thread, in place of what SDL_mixer wrote (silence: it
// has no channel and no music of its own).
void runEffectsOutput(void*, Uint8* stream, int bytes)
{
    raiseMixingThreadOnce();
    device.fillEffects(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t));
}

void runMusicOutput(void*, Uint8* stream, int bytes)
{
    device.fillMusic(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t));
}

// SDL's disk and dummy drivers mix as fast as they are let: ahead of every
// ordinary thread they would take a whole processor.
bool playsToADevice()
{
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && std::strcmp(driver, "disk") != 0 && std::strcmp(driver, "dummy") != 0;
}

// The output the effects are mixed into; sound servers list it by this name.
// SDL asks PulseAudio (and PipeWire's PulseAudio service) to hold one mixing
// buffer, so the buffer's length is what the server holds.
bool openEffectsOutput()
{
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
    wanted.callback = runMusicOutput;
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Music");
    std::string name = musicOutputName();
    SDL_AudioDeviceID output = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &wanted, nullptr, 0);
    if (output)
        SDL_PauseAudioDevice(output, 0);
    return output;
}

}  // namespace

MixingLock::MixingLock()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

MixingLock::~MixingLock() { pthread_mutex_destroy(&mutex); }

bool openSoundOutputs(FillOutput fillEffects, FillOutput fillMusic)
{
    QuietStderr quiet;
    // SDL would otherwise turn SIGINT and SIGTERM into quit events that
    // nobody reads, and the game could no longer be stopped by a signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // Without a device the subsystem is left up, idle: quitting it would wait
    // for SDL's device-watching thread to wake, up to a tenth of a second of
    // start-up on every machine without a sound card.
    if (!openEffectsOutput())
        return false;
    device.fillEffects = fillEffects;
    device.fillMusic = fillMusic;
    device.musicOutput = openMusicOutput();
    Mix_AllocateChannels(0);
    device.raisesMixingThread = playsToADevice();
    Mix_SetPostMix(runEffectsOutput, nullptr);
    return true;
}

bool musicHasItsOwnOutput() { return device.musicOutput != 0; }

void closeSoundOutputs()
{
    // Once the hook is removed the mixing thread touches no sound again.
    Mix_SetPostMix(nullptr, nullptr);
    if (device.musicOutput)
        SDL_CloseAudioDevice(device.musicOutput);
    device.musicOutput = 0;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<int16_t> decodeSoundFile(const char* path)
{
    QuietStderr quiet;
    Mix_Chunk* chunk = Mix_LoadWAV(path);
    if (!chunk)
        return {};
    const int16_t* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
    std::vector<int16_t> decoded(samples, samples + chunk->alen / sizeof(int16_t));
    Mix_FreeChunk(chunk);
    return decoded;
}
