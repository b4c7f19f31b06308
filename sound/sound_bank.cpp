#include "sound/sound_bank.h"

#include "sound/audio_output.h"

namespace {

// Indexed by SoundEffect; entry 0 is unused.
const char* const effectPaths[] = {
    nullptr,
    "./audio/implosion.mp3",
    "./audio/bleep.wav",
    "./audio/echobell.wav",
    "./audio/plink.wav",
};

}  // namespace

SoundBank& SoundBank::instance()
{
    static SoundBank bank;
    return bank;
}

// Nothing is checked: without an output or a file the handles stay 0 and the
// game runs on in silence.
void SoundBank::init()
{
    openAudioOutput();
    for (int32_t effect = Implosion; effect <= Plink; ++effect)
        samples[effect] = loadSample(effectPaths[effect]);
}

void SoundBank::playEffect(SoundEffect effect) { playSample(samples[effect]); }

void SoundBank::release()
{
    closeAudioOutput();
    music = 0;
    samples.fill(0);
}

// The old music is released before the new file is opened, so only one piece
// ever plays.
void SoundBank::playMusic(const char* path)
{
    if (music != 0)
        freeMusic(music);
    music = loadMusic(path);
    playMusicLooped(music);
}
