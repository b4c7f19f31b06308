#pragma once
// The game's own small audio layer: effect samples that may overlap a few
// times each, and one looping piece of music. The effects are summed on a
// bus of their own whose limiter keeps them under the room the music leaves,
// and played through a short-buffered output, so they are heard
// soon after their event. The music goes untouched to a second, deep-buffered
// output that a busy machine's stalls cannot run dry; the sound server adds
// the two. The effects never turn the music down, and the sum stays below
// full scale. Where the second output cannot be opened, the music is added to
// the limited effects in the first. The mixing is audio_mixer's, the outputs
// sound_device's and the decoding sound_decoder's; this joins them and guards
// what the main thread shares with the outputs' threads.
//
// Every object is reached through an unsigned 32-bit handle, 0 meaning none.
// A file that cannot be read gives 0, every call on 0 does nothing, and when no
// output could be opened (a machine without sound) every call does nothing, so
// callers never test anything.

#include <cstddef>
#include <cstdint>

struct SoundBackEnd;

using AudioHandle = uint32_t;

constexpr int32_t audioOutputRate = 44100;     // frames per second
// How soon an effect is heard after its event: it waits for the next mixing
// buffer, then behind what the sound server holds. The server must hold
// enough to outlast the moments a busy desktop leaves it and the mixing
// thread unscheduled, or the sound breaks up. SDL asks PulseAudio and
// PipeWire to hold one mixing buffer, so the buffer is as long as the server
// is to hold; a PULSE_LATENCY_MSEC the user set overrides both outputs.
constexpr int32_t audioServerLatencyMs = 40;  // what PulseAudio or PipeWire is asked to hold
constexpr int32_t audioMixBufferFrames = audioOutputRate * audioServerLatencyMs / 1000;
// The music's own output may lag as far as it likes, since nothing has to be
// heard with it; a second of buffering outlasts the longest stall measured.
constexpr int32_t musicServerLatencyMs = 1000;
constexpr int32_t musicMixBufferFrames = audioOutputRate * musicServerLatencyMs / 1000;
// A playback taken over by a new play of its sample fades out over this long.
constexpr int32_t takeOverFadeFrames = audioOutputRate * 5 / 1000;  // 5 ms
constexpr int32_t audioOutputChannels = 2;     // stereo
constexpr int32_t playbacksPerSample = 4;      // overlapping plays of one sample

// Opens the default output as 16-bit stereo at 44100 Hz; false, and silence
// from then on, when there is none. Opening an open output changes nothing.
bool openAudioOutput();

// The same on the first of the given back ends that opens: the game's are
// SDL's drivers and then its own PipeWire streams.
bool openAudioOutputOn(const SoundBackEnd* const* backEnds, size_t backEndCount);

// Stops all sound, releases every sample and stream and closes the output;
// handles given out before stay empty for good. Also runs by itself at process
// exit, so the outputs' threads are gone before exit destroys the sounds they
// read.
void closeAudioOutput();

// Decodes a whole WAV or MP3 file into memory; 0 when it cannot.
AudioHandle loadSample(const char* path);

// Starts a playback of the sample from its beginning. While all of its
// playbacks are busy, the one that started first is taken over: it restarts,
// and what it was playing fades out beside it over takeOverFadeFrames.
void playSample(AudioHandle sample);

// Decodes a whole music file into memory (two minutes of the game's music
// take about 21 MB and a quarter of a second), so playing it never waits on
// the disk or a decoder; 0 when it cannot.
AudioHandle loadMusic(const char* path);

// Plays the music from its beginning, repeating without end, in place of any
// music that was playing.
void playMusicLooped(AudioHandle music);

// Stops the music if it is playing and releases it; its handle is empty after.
void freeMusic(AudioHandle music);
