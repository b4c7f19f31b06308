#include "resources/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "resources/audio_output.h"
#include "resources/pipewire_streams.h"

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

// How often a lost sound server is looked for again: often enough that the
// game is heard within moments of its return, rarely enough that a desktop
// without one pays nothing for the attempts.
constexpr auto reconnectionInterval = std::chrono::seconds(1);
// SDL numbers the outputs opened by name from 2 (1 is its single legacy
// output) and keeps at most 16 open.
constexpr SDL_AudioDeviceID firstNamedOutput = 2;
constexpr SDL_AudioDeviceID lastNamedOutput = 16;
// The decoding output's buffer, 0.74 s: with a whole second's (44100 frames)
// SDL's dummy driver never sleeps and takes a processor.
constexpr int decodingOutputFrames = 32768;

// Watches for the sound server going away (a restart, a crash, a headset's
// profile switch) and opens the outputs again once it is back.
struct ReconnectionWatch {
    std::thread thread;
    std::mutex mutex;  // guards stopping
    std::condition_variable wake;
    bool stopping = false;
};

struct SoundDevice {
    FillOutput fillEffects = nullptr;
    FillOutput fillMusic = nullptr;
    // The driver the outputs first opened on; they reopen on it alone, so a
    // server's short absence never moves the game to another one.
    std::string driver;
    SDL_AudioDeviceID effectsOutput = 0;
    // The music's own output; 0 when it could not be opened.
    SDL_AudioDeviceID musicOutput = 0;
    bool musicHadItsOwnOutput = false;
    // SDL chose its PipeWire driver: the outputs are the game's own PipeWire
    // streams, and SDL_mixer only decodes.
    bool onPipeWire = false;
    // Until each output's thread has asked for real-time scheduling.
    bool raisesEffectsThread = false;
    bool raisesMusicThread = false;
    // Held by whoever opens, closes or decodes through SDL: the main thread
    // and the reconnection watch.
    std::mutex deviceLock;
    ReconnectionWatch watch;
};

SoundDevice device;

// Linux shares the processors out between sessions first, so on a busy
// desktop the mixing thread waits behind the game's own drawing, however high
// its nice value. Where the system allows it (root, or the real-time limit
// the audio group has on many desktops), the thread is moved ahead of every
// ordinary one; it asks once, and else stays as SDL left it. The music's
// thread asks too: its buffer is deep, but it still has to be refilled
// before it runs out, whatever the game's drawing takes.
void raiseThreadOnce(bool& raises)
{
    if (!raises)
        return;
    raises = false;
    sched_param lowestRealTime{};
    lowestRealTime.sched_priority = sched_get_priority_min(SCHED_RR);
    pthread_setschedparam(pthread_self(), SCHED_RR, &lowestRealTime);
}

// Runs on the mixing thread, in place of what SDL_mixer wrote (silence: it
// has no channel and no music of its own).
void runEffectsOutput(void*, Uint8* stream, int bytes)
{
    raiseThreadOnce(device.raisesEffectsThread);
    device.fillEffects(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t));
}

void runMusicOutput(void*, Uint8* stream, int bytes)
{
    raiseThreadOnce(device.raisesMusicThread);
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

// SDL_mixer keeps its output's number to itself; while it is the only open
// output, it is the one that plays.
SDL_AudioDeviceID onlyOpenOutput()
{
    for (SDL_AudioDeviceID output = firstNamedOutput; output <= lastNamedOutput; ++output)
        if (SDL_GetAudioDeviceStatus(output) != SDL_AUDIO_STOPPED)
            return output;
    return 0;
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

// Whether SDL, left to choose, plays through its own PipeWire driver.
bool sdlChosePipeWire()
{
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && std::strcmp(driver, "pipewire") == 0;
}

// SDL_mixer decodes into the format of an open output, so on PipeWire it
// keeps one on SDL's dummy driver, paused and with long buffers: its thread
// wakes for each buffer's length and plays nothing.
bool openDecodingOutput()
{
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") != 0 ||
        Mix_OpenAudioDevice(audioOutputRate, AUDIO_S16SYS, audioOutputChannels, decodingOutputFrames, nullptr, 0) !=
            0)
        return false;
    SDL_PauseAudioDevice(onlyOpenOutput(), 1);
    return true;
}

// Opens the effects' output and, where it had one, the music's, and hooks the
// effects' filler into the mixing thread; false, with nothing open, when the
// effects' output cannot be opened. The caller holds the device lock.
bool startOutputs()
{
    if (device.onPipeWire)
        return openPipeWireStreams(device.fillEffects, device.fillMusic);
    device.raisesEffectsThread = playsToADevice();
    device.raisesMusicThread = device.raisesEffectsThread;
    if (!openEffectsOutput())
        return false;
    device.effectsOutput = onlyOpenOutput();
    device.musicOutput = device.musicHadItsOwnOutput ? openMusicOutput() : 0;
    Mix_AllocateChannels(0);
    Mix_SetPostMix(runEffectsOutput, nullptr);
    return true;
}

// Closes whatever of the outputs is open. The caller holds the device lock.
void stopOutputs()
{
    if (device.onPipeWire) {
        closePipeWireStreams();
        return;
    }
    // Once the hook is removed the mixing thread touches no sound again.
    Mix_SetPostMix(nullptr, nullptr);
    if (device.musicOutput)
        SDL_CloseAudioDevice(device.musicOutput);
    device.musicOutput = 0;
    device.effectsOutput = 0;
    Mix_CloseAudio();
}

// SDL stops an output whose server went away, or whose writes fail, for good.
bool outputsLost()
{
    if (device.onPipeWire)
        return pipeWireStreamsLost();
    if (SDL_GetAudioDeviceStatus(device.effectsOutput) == SDL_AUDIO_STOPPED)
        return true;
    return device.musicHadItsOwnOutput && SDL_GetAudioDeviceStatus(device.musicOutput) == SDL_AUDIO_STOPPED;
}

// The driver's connection to its server died with the server, so the driver
// itself starts again before the outputs open; while the server is still
// away, the driver does not start and the outputs stay closed until the next
// look.
void reopenOutputs()
{
    QuietStderr quiet;
    stopOutputs();
    if (!device.onPipeWire && SDL_AudioInit(device.driver.c_str()) != 0)
        return;
    if (!startOutputs() || outputsLost())
        stopOutputs();
}

// Sleeps for one interval; true once the watch is to stop.
bool waitForNextLook()
{
    std::unique_lock<std::mutex> lock(device.watch.mutex);
    return device.watch.wake.wait_for(lock, reconnectionInterval, [] { return device.watch.stopping; });
}

void watchForLostOutputs()
{
    while (!waitForNextLook()) {
        std::lock_guard<std::mutex> lock(device.deviceLock);
        if (outputsLost())
            reopenOutputs();
    }
    // SDL keeps the error of a failed reopen in storage of this thread's own,
    // which it frees only for the threads it started itself.
    SDL_TLSCleanup();
}

void startReconnectionWatch()
{
    device.watch.stopping = false;
    device.watch.thread = std::thread(watchForLostOutputs);
}

void stopReconnectionWatch()
{
    if (!device.watch.thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(device.watch.mutex);
        device.watch.stopping = true;
    }
    device.watch.wake.notify_one();
    device.watch.thread.join();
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
    std::lock_guard<std::mutex> lock(device.deviceLock);
    QuietStderr quiet;
    // SDL would otherwise turn SIGINT and SIGTERM into quit events that
    // nobody reads, and the game could no longer be stopped by a signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    device.fillEffects = fillEffects;
    device.fillMusic = fillMusic;
    device.musicHadItsOwnOutput = true;
    device.onPipeWire = sdlChosePipeWire();
    if (device.onPipeWire && !openDecodingOutput())
        return false;
    // Without a device the subsystem is left up, idle: quitting it would wait
    // for SDL's device-watching thread to wake, up to a tenth of a second of
    // start-up on every machine without a sound card.
    if (!startOutputs()) {
        if (device.onPipeWire)
            Mix_CloseAudio();
        return false;
    }
    device.musicHadItsOwnOutput = musicHasItsOwnOutput();
    device.driver = SDL_GetCurrentAudioDriver();
    // A file or nothing, what the disk and dummy drivers play to, never goes away.
    if (device.onPipeWire || playsToADevice())
        startReconnectionWatch();
    return true;
}

bool musicHasItsOwnOutput() { return device.onPipeWire || device.musicOutput != 0; }

void closeSoundOutputs()
{
    stopReconnectionWatch();
    std::lock_guard<std::mutex> lock(device.deviceLock);
    stopOutputs();
    if (device.onPipeWire)
        Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<int16_t> decodeSoundFile(const char* path)
{
    std::lock_guard<std::mutex> lock(device.deviceLock);
    QuietStderr quiet;
    Mix_Chunk* chunk = Mix_LoadWAV(path);
    if (!chunk)
        return {};
    const int16_t* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
    std::vector<int16_t> decoded(samples, samples + chunk->alen / sizeof(int16_t));
    Mix_FreeChunk(chunk);
    return decoded;
}
