// The game's two outputs straight on PipeWire, where SDL would otherwise play
// through its own PipeWire driver. SDL's driver fills each buffer on an
// ordinary thread that PipeWire's real-time thread has to wake and wait for,
// and on a busy machine the graph skips a cycle whenever that thread is late;
// here the outputs' fillers run on PipeWire's real-time thread itself.

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sound/audio_output.h"
#include "sound/sound_back_end.h"
#include "sound/stream_identity.h"

namespace {

constexpr uint32_t bytesPerFrame = audioOutputChannels * sizeof(int16_t);
// Room for one stream's format; spa_format_audio_raw_build writes a few dozen bytes.
constexpr size_t formatBytes = 1024;

struct StreamOutput {
    const StreamIdentity& identity;
    int32_t latencyFrames;    // what the stream asks the server to hold
    uint32_t mostFillFrames;  // the most the filler takes at a time
    FillOutput fill;
    pw_stream* stream;
    spa_hook listener;
};

struct PipeWireSession {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener{};
    StreamOutput effects{effectsStream, audioMixBufferFrames, audioMixBufferFrames, nullptr, nullptr, {}};
    StreamOutput music{musicStream, musicMixBufferFrames, musicMixBufferFrames, nullptr, nullptr, {}};
    // Set on the loop's thread, read by the reconnection's.
    std::atomic<bool> lost{false};
};

PipeWireSession session;

// Runs on PipeWire's real-time thread once per cycle the stream plays in; the
// fillers only copy and mix under locks the main thread holds for moments.
void fillStreamBuffer(void* data)
{
    StreamOutput& output = *static_cast<StreamOutput*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(output.stream);
    if (buffer == nullptr)
        return;
    spa_data& block = buffer->buffer->datas[0];
    if (block.data != nullptr) {
        uint32_t frames = std::min(block.maxsize / bytesPerFrame, output.mostFillFrames);
        if (buffer->requested > 0)
            frames = std::min<uint32_t>(frames, static_cast<uint32_t>(buffer->requested));
        output.fill(static_cast<int16_t*>(block.data), size_t(frames) * audioOutputChannels);
        block.chunk->offset = 0;
        block.chunk->stride = bytesPerFrame;
        block.chunk->size = frames * bytesPerFrame;
    }
    pw_stream_queue_buffer(output.stream, buffer);
}

void noteStreamState(void*, pw_stream_state, pw_stream_state state, const char*)
{
    if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED)
        session.lost = true;
}

// A broken pipe on the core is the server gone: stopped, restarted or crashed.
void noteCoreError(void*, uint32_t id, int, int result, const char*)
{
    if (id == PW_ID_CORE && result == -EPIPE)
        session.lost = true;
}

const pw_stream_events streamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = noteStreamState;
    events.process = fillStreamBuffer;
    return events;
}();

const pw_core_events coreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = noteCoreError;
    return events;
}();

// Starts one stream, 16-bit stereo at the outputs' rate; the caller holds the loop's lock.
bool startStream(StreamOutput& output, FillOutput fill)
{
    const char* name = output.identity.mediaName;
    pw_properties* properties = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_NODE_NAME, name,
        PW_KEY_NODE_DESCRIPTION, name, PW_KEY_MEDIA_NAME, name, PW_KEY_APP_NAME, soundApplicationName,
        PW_KEY_APP_ICON_NAME, soundIconName, PW_KEY_APP_ID, output.identity.id, nullptr);
    pw_properties_setf(properties, PW_KEY_NODE_LATENCY, "%d/%d", output.latencyFrames, audioOutputRate);
    output.fill = fill;
    output.stream = pw_stream_new(session.core, name, properties);
    if (output.stream == nullptr)
        return false;
    pw_stream_add_listener(output.stream, &output.listener, &streamEvents, &output);
    uint8_t formatSpace[formatBytes];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(formatSpace, sizeof formatSpace);
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_S16;
    format.rate = audioOutputRate;
    format.channels = audioOutputChannels;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod* parameters[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
    // Inactive until started, so the loop's thread calls no filler before
    // the audio layer has set up what the fillers read.
    auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                              PW_STREAM_FLAG_RT_PROCESS | PW_STREAM_FLAG_INACTIVE);
    return pw_stream_connect(output.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, parameters, 1) == 0;
}

void destroyStream(StreamOutput& output)
{
    if (output.stream != nullptr)
        pw_stream_destroy(output.stream);
    output.stream = nullptr;
}

void closePipeWire();

// Where no PipeWire server listens, the game does not start PipeWire's client
// at all: on a desktop without PipeWire its configuration is missing too, and
// the client would complain of that on stderr. The socket is found as the
// client finds it: PIPEWIRE_REMOTE, a path or a name, the name in
// PIPEWIRE_RUNTIME_DIR or else XDG_RUNTIME_DIR.
bool serverSocketThere()
{
    const char* remote = std::getenv("PIPEWIRE_REMOTE");
    std::string name = remote && *remote ? remote : "pipewire-0";
    if (name.front() == '/')
        return access(name.c_str(), F_OK) == 0;
    for (const char* variable : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
        const char* directory = std::getenv(variable);
        if (directory && *directory)
            return access((std::string(directory) + "/" + name).c_str(), F_OK) == 0;
    }
    return false;
}

// Connects to the PipeWire server of the session and sets up the effects'
// stream, asking the server for the effects' short latency, and the music's,
// asking for its deep one. False, with nothing left open, when there is no
// server or a stream cannot be set up.
bool openPipeWire(FillOutput fillEffects, FillOutput fillMusic)
{
    if (!serverSocketThere())
        return false;
    pw_init(nullptr, nullptr);
    session.lost = false;
    session.loop = pw_thread_loop_new("orbivane-sound", nullptr);
    if (session.loop == nullptr) {
        pw_deinit();
        return false;
    }
    // The configuration that raises the streams' thread to real time, as far as the system allows.
    session.context = pw_context_new(pw_thread_loop_get_loop(session.loop),
                                     pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", PW_KEY_APP_NAME,
                                                       soundApplicationName, PW_KEY_APP_ICON_NAME, soundIconName,
                                                       nullptr),
                                     0);
    if (session.context == nullptr || pw_thread_loop_start(session.loop) != 0) {
        closePipeWire();
        return false;
    }
    pw_thread_loop_lock(session.loop);
    session.core = pw_context_connect(session.context, nullptr, 0);
    if (session.core != nullptr)
        pw_core_add_listener(session.core, &session.coreListener, &coreEvents, nullptr);
    bool started = session.core != nullptr && startStream(session.effects, fillEffects) &&
                   startStream(session.music, fillMusic);
    pw_thread_loop_unlock(session.loop);
    if (!started)
        closePipeWire();
    return started;
}

bool pipeWireMusicHasItsOwnOutput() { return true; }

void startPipeWire()
{
    pw_thread_loop_lock(session.loop);
    pw_stream_set_active(session.effects.stream, true);
    pw_stream_set_active(session.music.stream, true);
    pw_thread_loop_unlock(session.loop);
}

// Whether the server went away, or dropped a stream, since the streams opened.
bool pipeWireLost() { return session.loop == nullptr || session.lost; }

void closePipeWire()
{
    if (session.loop == nullptr)
        return;
    // Once the loop's thread has stopped, nothing runs the fillers or the events any more.
    pw_thread_loop_stop(session.loop);
    destroyStream(session.music);
    destroyStream(session.effects);
    if (session.core != nullptr) {
        spa_hook_remove(&session.coreListener);
        pw_core_disconnect(session.core);
        session.core = nullptr;
    }
    if (session.context != nullptr)
        pw_context_destroy(session.context);
    session.context = nullptr;
    pw_thread_loop_destroy(session.loop);
    session.loop = nullptr;
    pw_deinit();
}

void releasePipeWireThread() {}

}  // namespace

const SoundBackEnd pipeWireBackEnd = {openPipeWire, pipeWireMusicHasItsOwnOutput, startPipeWire,
                                      pipeWireLost, closePipeWire, releasePipeWireThread};
