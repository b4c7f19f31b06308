#pragma once
// The game's two outputs straight on PipeWire, where SDL would otherwise play
// through its own PipeWire driver. SDL's driver fills each buffer on an
// ordinary thread that PipeWire's real-time thread has to wake and wait for,
// and on a busy machine the graph skips a cycle whenever that thread is late;
// here the outputs' fillers run on PipeWire's real-time thread itself.

#include "resources/audio_device.h"

// Connects to the PipeWire server of the session and starts the effects'
// stream, filled by fillEffects and asking the server for the effects'
// short latency, and the music's, filled by fillMusic and asking for its
// deep one. False, with nothing left open, when there is no server or a
// stream cannot start.
bool openPipeWireStreams(FillOutput fillEffects, FillOutput fillMusic);

// Whether the streams are closed, or the server went away (or dropped a
// stream) since they opened.
bool pipeWireStreamsLost();

// Stops the streams and disconnects; closing closed streams does nothing.
void closePipeWireStreams();
