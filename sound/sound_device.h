#pragma once
// The sound device under the game's mix: the back end its outputs play on,
// chosen when they first open, the watch that opens them again after the
// sound server went away, and a closing that never keeps the game from
// ending.

#include "sound/sound_back_end.h"

// Opens the outputs paused on the first of the given back ends that can play
// here, which the outputs keep from then on; false, with nothing open, when
// none can.
bool openSoundOutputs(const SoundBackEnd* const* backEnds, size_t backEndCount, FillOutput fillEffects,
                      FillOutput fillMusic);

// Whether the music has an output of its own; when not, the effects' filler
// must mix it in.
bool musicHasItsOwnOutput();

// Lets the outputs play, and from then on a thread of their own looks once a
// second whether they were lost and, when they were, opens them again as
// soon as their server is back.
void startSoundOutputs();

// Stops the watch and closes the outputs, waiting for that a short while at
// most: a frozen sound server can hold a back end's thread for good, and the
// game must still end. True when the outputs are closed; false when they are
// left behind, and their threads may still call the fillers.
bool closeSoundOutputs();
