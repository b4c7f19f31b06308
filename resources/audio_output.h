#pragma once
// The game's own small audio layer on SDL_mixer: one output, effect samples
// that may overlap a few times each, and one looping music stream, all summed
// on a master bus whose limiter keeps the mix below full scale.
//
// Every object is reached through an unsigned 32-bit handle, 0 meaning none.
// A file that cannot be read gives 0, every call on 0 does nothing, and when no
// output could be opened (a machine without sound) every call does nothing, so
// callers never test anything.

#include <cstdint>

using AudioHandle = uint32_t;

constexpr int32_t audioOutputRate = 44100;     // frames per second
constexpr int32_t audioMixBufferFrames = 1024; // about 23 ms at 44100 Hz, so an effect is heard soon after its event
constexpr int32_t audioOutputChannels = 2;     // stereo
constexpr int32_t playbacksPerSample = 4;      // overlapping plays of one sample

// Opens the default output as 16-bit stereo at 44100 Hz; false, and silence
// from then on, when there is none. Opening an open output changes nothing.
bool openAudioOutput();

// Stops all sound, releases every sample and stream and closes the output;
// handles given out before stay empty for good. Also runs by itself at process
// exit, so the mixing thread never reads a file that exit is tearing down.
void closeAudioOutput();

bool audioOutputIsOpen();

// Decodes a whole WAV or MP3 file into memory; 0 when it cannot.
AudioHandle loadSample(const char* path);

// Starts a playback of the sample from its beginning. While all of its
// playbacks are busy, the one that started first is cut off and restarted.
void playSample(AudioHandle sample);

// How many effect playbacks are sounding now, over all samples.
int32_t samplesPlaying();

// Cuts off every effect playback at once; the music plays on.
void stopSamples();

// Opens a music file to be decoded as it plays, so a long piece costs no time
// up front; 0 when it cannot.
AudioHandle loadMusic(const char* path);

// Plays the music from its beginning, repeating without end, in place of any
// music that was playing.
void playMusicLooped(AudioHandle music);

// Stops the music if it is playing and releases it; its handle is empty after.
void freeMusic(AudioHandle music);
