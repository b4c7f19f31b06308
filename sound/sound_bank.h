#pragma once
// The game's sound: four effects started at moments of play and one piece of
// looping background music.

#include <array>
#include <cstdint>

enum SoundEffect : int32_t {
    Implosion = 1,
    Bleep = 2,
    EchoBell = 3,
    Plink = 4,
};

struct SoundBank {
    uint32_t music = 0;                  // the current music stream; 0 for none
    std::array<uint32_t, 5> samples{};   // indexed by SoundEffect 1 to 4; 0 when not loaded

    static SoundBank& instance();

    void init();                       // opens the output and loads the effects
    void playEffect(SoundEffect effect);
    void playMusic(const char* path);  // replaces any current music; repeats without end
    void release();                    // stops every sound, releases them and closes the output
};
