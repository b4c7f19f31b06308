#pragma once
// How the desktop's mixer shows the game's two outputs, and the key each
// one's volume is remembered under between runs. PulseAudio's stream-restore
// keys a stream by module-stream-restore.id when it has one; WirePlumber's
// restore-stream by the first it finds of its media.role, application.id and
// application.name. A media.role of "game" would put both outputs under one
// key shared with every other game, so the outputs carry none, and an
// application.id of each output's own: a player who turns the music down
// finds it down at the next start, the effects as they were.

struct StreamIdentity {
    const char* mediaName;  // what the mixer lists the stream as
    const char* id;         // its volume's key: the game's id, and the output's
};

constexpr const char* soundApplicationName = "Orbivane";
constexpr const char* soundIconName = "orbivane";  // the icon the menu entry shows
constexpr StreamIdentity effectsStream{"Sound effects", "io.github.orbivane.Orbivane.SoundEffects"};
constexpr StreamIdentity musicStream{"Music", "io.github.orbivane.Orbivane.Music"};
