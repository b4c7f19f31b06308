#include <SDL.h>
#include <alsa/asoundlib.h>

#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sound/audio_output.h"
#include "sound/sound_back_end.h"
#include "sound/stream_identity.h"

namespace {

struct SdlOutput {
    FillOutput fill = nullptr;
    SDL_AudioDeviceID device = 0;  // 0 while closed
    // Whether the output's thread is still to ask for real-time scheduling;
    // set before the output starts, so the thread reads what it was given.
    bool threadToBeRaised = false;
};

struct SdlOutputs {
    SdlOutput effects;
    SdlOutput music;
    // Once the music had an output of its own, a reopening gives it one
    // again, or counts the outputs as lost; the effects' filler never takes
    // the music over halfway through a run.
    bool musicHasItsOwn = false;
    bool everOpened = false;
    // The driver the outputs first opened on; they reopen on it alone, so a
    // server's short absence never moves the game to another one.
    std::string driver;
};

SdlOutputs outputs;

// Linux shares the processors out between sessions first, so on a busy
// desktop the mixing thread waits behind the game's own drawing, however high
// its nice value. Where the system allows it (root, or the real-time limit
// the audio group has on many desktops), the thread is moved ahead of every
// ordinary one; it asks once, and else stays as SDL left it. The music's
// thread asks too: its buffer is deep, but it still has to be refilled
// before it runs out, whatever the game's drawing takes.
void raiseThreadOnce(bool& toBeRaised)
{
    if (!toBeRaised)
        return;
    toBeRaised = false;
    sched_param lowestRealTime{};
    lowestRealTime.sched_priority = sched_get_priority_min(SCHED_RR);
    pthread_setschedparam(pthread_self(), SCHED_RR, &lowestRealTime);
}

void runOutput(void* data, Uint8* stream, int bytes)
{
    SdlOutput& output = *static_cast<SdlOutput*>(data);
    raiseThreadOnce(output.threadToBeRaised);
    output.fill(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t));
}

bool driverIs(const char* name)
{
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && std::strcmp(driver, name) == 0;
}

// SDL's disk and dummy drivers mix as fast as they are let: ahead of every
// ordinary thread they would take a whole processor.
bool playsToADevice() { return !driverIs("disk") && !driverIs("dummy"); }

// SDL's disk driver writes each output to the file its device is named
// after; the music's lies beside the effects' so neither overwrites the other.
std::string diskFileOf(const StreamIdentity& stream)
{
    if (!driverIs("disk"))
        return {};
    const char* effectsFile = SDL_getenv("SDL_DISKAUDIOFILE");
    std::string file = effectsFile ? effectsFile : "sdlaudio.raw";
    return std::strcmp(stream.id, musicStream.id) == 0 ? file + ".music" : file;
}

// SDL's PulseAudio driver connects each output on a connection of its own
// and takes no properties but the names; libpulse adds those PULSE_PROP
// lists to the connection it is making, and the server passes them on to
// its stream. The player's own PULSE_PROP, if any, comes first. Set before
// each opening, on one thread at a time (the main thread, later the
// reconnection watch): after the first, each setting replaces a value and
// never moves the environment.
void nameTheConnection(const StreamIdentity& stream)
{
    static const std::string playersProperties = [] {
        const char* properties = std::getenv("PULSE_PROP");
        return properties ? std::string(properties) + " " : std::string();
    }();
    std::string properties = playersProperties + "application.icon_name=" + soundIconName + " application.id=" +
                             stream.id + " module-stream-restore.id=" + stream.id;
    setenv("PULSE_PROP", properties.c_str(), 1);
}

// Opens one output, paused. SDL asks PulseAudio (and PipeWire's PulseAudio
// service) to hold one mixing buffer, so the buffer's length is what the
// server holds.
void openOutput(SdlOutput& output, const StreamIdentity& stream, FillOutput fill, int32_t bufferFrames)
{
    SDL_AudioSpec wanted{};
    wanted.freq = audioOutputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = audioOutputChannels;
    wanted.samples = static_cast<Uint16>(bufferFrames);
    wanted.callback = runOutput;
    wanted.userdata = &output;
    output.fill = fill;
    output.threadToBeRaised = playsToADevice();
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, stream.mediaName);
    nameTheConnection(stream);
    std::string device = diskFileOf(stream);
    output.device = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 0, &wanted, nullptr, 0);
}

void closeOutput(SdlOutput& output)
{
    if (output.device)
        SDL_CloseAudioDevice(output.device);
    output.device = 0;
}

// ALSA, which SDL tries where no sound server runs, complains on stderr about
// every card and device it cannot find: on a machine without sound, the
// ordinary case, which the game meets in silence.
void ignoreAlsaComplaint(const char*, int, const char*, int, const char*, ...) {}

// The first opening starts SDL's audio and keeps the driver it chose; a
// reopening starts that driver again, since its connection to the server
// died with the server.
bool startDriver()
{
    if (outputs.everOpened)
        return SDL_AudioInit(outputs.driver.c_str()) == 0;
    // SDL would otherwise turn SIGINT and SIGTERM into quit events that
    // nobody reads, and the game could no longer be stopped by a signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, soundApplicationName);
    snd_lib_error_set_handler(ignoreAlsaComplaint);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // SDL's PipeWire driver fills each buffer on an ordinary thread that
    // PipeWire's real-time thread has to wake and wait for; the game's own
    // streams fill on PipeWire's thread itself.
    if (driverIs("pipewire")) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    outputs.driver = SDL_GetCurrentAudioDriver();
    return true;
}

void closeSdl()
{
    closeOutput(outputs.music);
    closeOutput(outputs.effects);
}

bool openSdl(FillOutput fillEffects, FillOutput fillMusic)
{
    if (!startDriver())
        return false;
    openOutput(outputs.effects, effectsStream, fillEffects, audioMixBufferFrames);
    // Without a device SDL's audio is left up, idle: quitting it would wait
    // for SDL's device-watching thread to wake, up to a tenth of a second
    // of start-up on every machine without a sound card.
    if (!outputs.effects.device)
        return false;
    if (!outputs.everOpened || outputs.musicHasItsOwn)
        openOutput(outputs.music, musicStream, fillMusic, musicMixBufferFrames);
    if (!outputs.everOpened)
        outputs.musicHasItsOwn = outputs.music.device != 0;
    outputs.everOpened = true;
    return true;
}

bool sdlMusicHasItsOwnOutput() { return outputs.musicHasItsOwn; }

void startSdl()
{
    SDL_PauseAudioDevice(outputs.effects.device, 0);
    if (outputs.music.device)
        SDL_PauseAudioDevice(outputs.music.device, 0);
}

// SDL stops an output whose server went away, or whose writes fail, for good.
bool sdlLost()
{
    if (SDL_GetAudioDeviceStatus(outputs.effects.device) == SDL_AUDIO_STOPPED)
        return true;
    return outputs.musicHasItsOwn && SDL_GetAudioDeviceStatus(outputs.music.device) == SDL_AUDIO_STOPPED;
}

// SDL keeps the error of a failed reopening in storage of the thread's own,
// which it frees only for the threads it started itself.
void releaseSdlThread() { SDL_TLSCleanup(); }

}  // namespace

const SoundBackEnd sdlBackEnd = {openSdl, sdlMusicHasItsOwnOutput, startSdl, sdlLost, closeSdl, releaseSdlThread};
