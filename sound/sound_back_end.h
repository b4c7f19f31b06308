#pragma once
// What the sound device asks of a back end that plays the game's two outputs:
// the effects' short-buffered one and, where it can, the music's deep-buffered
// one. Each back end lives in a file of its own; the device picks one when the
// outputs first open and goes through this table alone from then on.

#include <cstddef>
#include <cstdint>

// Fills a device buffer with interleaved stereo samples; runs on the
// output's own thread.
using FillOutput = void (*)(int16_t* output, size_t sampleCount);

struct SoundBackEnd {
    // Opens the outputs paused: no filler runs before start. False, with
    // nothing left open, when this back end cannot play here.
    bool (*open)(FillOutput fillEffects, FillOutput fillMusic);
    // Whether the music got an output of its own; when not, the effects'
    // filler must mix it in. Asked between open and start; a reopening gives
    // the music the same.
    bool (*musicHasItsOwnOutput)();
    // Lets the outputs' threads call the fillers.
    void (*start)();
    // Whether the outputs have stopped playing for good: the server went
    // away, dropped a stream or stopped pulling it.
    bool (*lost)();
    // Stops the outputs' threads and closes what is open; closing closed
    // outputs does nothing.
    void (*close)();
    // Frees what the back end keeps for the calling thread, which is about
    // to end: the reconnection watch's.
    void (*releaseThread)();
};

// SDL's drivers: PulseAudio, ALSA and the rest. It refuses SDL's own
// PipeWire driver, where the game's PipeWire streams play better.
extern const SoundBackEnd sdlBackEnd;
// The game's own streams on the PipeWire server of the session.
extern const SoundBackEnd pipeWireBackEnd;
