#pragma once
// The sound device under the game's mix, on SDL and SDL_mixer (and on PipeWire
// of its own where SDL would take its PipeWire driver): the effects'
// short-buffered output and the music's deep-buffered one, how much each asks
// the sound server to hold, the mixing thread's priority, the lock the mixing
// threads share with the main thread, and the decoder. Every call the game
// makes into SDL's audio is here; one place opens and closes the outputs.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Fills a device buffer with interleaved stereo samples; runs on the
// output's own thread.
using FillOutput = void (*)(int16_t* output, size_t sampleCount);

// Opens the default output for the effects, which fillEffects fills, and,
// where a second can be opened, one for the music, which fillMusic fills.
// False, with nothing open, when there is no sound device. Once open, a
// thread of their own looks once a second whether the sound server has gone
// away and, when it has, opens them again as soon as it is back. Through
// SDL's drivers the fillers go on being called meanwhile, so the music
// carries on where it would have been; on PipeWire, where the outputs are the
// game's own streams, nothing plays while the server is away and the music
// resumes where it stopped.
bool openSoundOutputs(FillOutput fillEffects, FillOutput fillMusic);

// Whether the music has an output of its own; when not, the effects' filler
// must mix it in.
bool musicHasItsOwnOutput();

// Stops the outputs' threads and the reconnection's, and closes the outputs
// and SDL's audio.
void closeSoundOutputs();

// A whole WAV or MP3 file decoded to the outputs' format, as interleaved
// stereo samples; empty when it cannot be read or holds no frame. The
// outputs must be open.
std::vector<int16_t> decodeSoundFile(const char* path);

// A lock whose holder runs at the priority of the highest thread waiting for
// it (priority inheritance): the main thread, preempted by ordinary programs
// inside its few instructions under the lock, is carried ahead of them while
// the real-time mixing thread waits.
struct MixingLock {
    pthread_mutex_t mutex;

    MixingLock(const MixingLock&) = delete;
    MixingLock& operator=(const MixingLock&) = delete;
    MixingLock();
    ~MixingLock();

    void lock() { pthread_mutex_lock(&mutex); }
    void unlock() { pthread_mutex_unlock(&mutex); }
};
