// The audio layer heard by pulling its outputs: loading, silence on every
// failure, music that repeats, release, and a clean exit while the sound
// device's threads play.

#include "sound/audio_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sound/effects_limiter.h"
#include "sound/sound_decoder.h"
#include "tests/gl_fixture.h"
#include "tests/pulled_sound.h"

using namespace soundtest;

namespace {

class AudioOutputTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override { closeAudioOutput(); }

    void TearDown() override
    {
        closeAudioOutput();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("AUDIODEV");
        unsetenv("PIPEWIRE_REMOTE");
        unsetenv("PIPEWIRE_CONFIG_DIR");
    }

    void openPulled() { ASSERT_TRUE(openPulledOutput()); }
};

// A pattern with no silent frame, so where it starts in the capture is plain.
Samples rampSamples(size_t frames)
{
    Samples samples;
    for (size_t frame = 0; frame < frames; ++frame) {
        samples.push_back(static_cast<int16_t>(200 + frame % 4000));
        samples.push_back(static_cast<int16_t>(-200 - frame % 3000));
    }
    return samples;
}

struct NoDevice {
    const char* name;
    const char* driver;
    const char* device;  // AUDIODEV, or null
};

class AudioWithoutDevice : public AudioOutputTest, public ::testing::WithParamInterface<NoDevice> {};

TEST_P(AudioWithoutDevice, EveryCallIsSilentAndHarmless)
{
    setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
    // As on a desktop without PipeWire: no server, and no configuration.
    setenv("PIPEWIRE_REMOTE", "orbivane-no-such-pipewire", 1);
    setenv("PIPEWIRE_CONFIG_DIR", dir.path.c_str(), 1);
    if (GetParam().device)
        setenv("AUDIODEV", GetParam().device, 1);
    std::string effect = sourcePath("audio/echobell.wav");
    std::string music = sourcePath("audio/backgroundmusic.mp3");

    ::testing::internal::CaptureStderr();
    bool opened = openAudioOutput();
    AudioHandle sample = loadSample(effect.c_str());
    AudioHandle stream = loadMusic(music.c_str());
    playSample(sample);
    playSample(1);
    playMusicLooped(stream);
    playMusicLooped(1);
    freeMusic(stream);
    freeMusic(1);
    closeAudioOutput();
    std::string messages = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(opened);
    EXPECT_EQ(loadSample(effect.c_str()), 0u) << "an output is open";
    EXPECT_EQ(sample, 0u);
    EXPECT_EQ(stream, 0u);
    EXPECT_EQ(messages, "");
}

// After SDL, the game's own PipeWire streams are tried, on a server that is
// not there, where PipeWire itself is not installed. The second case reaches ALSA, whose complaint about a device it
// does not know must not reach stderr.
INSTANTIATE_TEST_SUITE_P(Drivers, AudioWithoutDevice,
                         ::testing::Values(NoDevice{"UnknownDriver", "orbivane_no_such_driver", nullptr},
                                           NoDevice{"UnknownAlsaDevice", "alsa", "orbivane_no_such_pcm"}),
                         [](const ::testing::TestParamInfo<NoDevice>& info) { return info.param.name; });

// mpg123, which libsndfile tries on what it cannot place, may note on stderr
// what it could not read; that is left to it.
TEST_F(AudioOutputTest, UnreadableFilesGiveTheEmptyHandle)
{
    std::string wav = sourcePath("audio/plink.wav");
    std::string mp3 = sourcePath("audio/implosion.mp3");
    writeBytes(dir.file("empty.wav"), "");
    writeBytes(dir.file("text.wav"), "not a sound, only words in a file named like one");
    writeBytes(dir.file("text.mp3"), "not a sound, only words in a file named like one");
    writeBytes(dir.file("header-cut.wav"), fileHead(wav, 30));
    writeBytes(dir.file("header-cut.mp3"), fileHead(mp3, 200));
    writeWav(dir.file("no-frames.wav"), Samples{});
    writeWav(dir.file("slow.wav"), constantSamples(framesOf(0.1), 1000), 2, audioOutputRate / 2);
    openPulled();

    for (const char* name : {"missing.wav", "empty.wav", "text.wav", "text.mp3", "header-cut.wav",
                             "header-cut.mp3", "no-frames.wav", "slow.wav"}) {
        std::string path = dir.file(name);
        AudioHandle sample = loadSample(path.c_str());
        AudioHandle music = loadMusic(path.c_str());
        EXPECT_EQ(sample, 0u) << name;
        EXPECT_EQ(music, 0u) << name;
        playSample(sample);
        playMusicLooped(music);
    }
    EXPECT_TRUE(silent(pullEffects(framesOf(0.2))));
    EXPECT_TRUE(silent(pullMusic(framesOf(0.2))));
}

TEST_F(AudioOutputTest, SamplePlaysExactlyAsDecoded)
{
    std::string path = sourcePath("audio/echobell.wav");
    openPulled();
    Samples reference = decodeSoundFile(path.c_str());
    ASSERT_FALSE(reference.empty());

    playSample(loadSample(path.c_str()));
    Samples heard = pullEffects(reference.size() / 2 + limiterLookAheadFrames);

    EXPECT_EQ(mismatchesFromOnset(heard, reference), 0u);
}

TEST_F(AudioOutputTest, MusicStartsAgainAfterItsEnd)
{
    constexpr size_t periodFrames = 4410;  // a tenth of a second
    constexpr size_t periods = 5;
    Samples once = rampSamples(periodFrames);
    writeWav(dir.file("short.wav"), once);
    openPulled();

    AudioHandle music = loadMusic(dir.file("short.wav").c_str());
    ASSERT_NE(music, 0u);
    playMusicLooped(music);
    Samples heard = pullMusic(periodFrames * periods);

    Samples repeated;
    for (size_t period = 0; period < periods; ++period)
        repeated.insert(repeated.end(), once.begin(), once.end());
    EXPECT_EQ(heard, repeated);
}

TEST_F(AudioOutputTest, FreedMusicFallsSilentAndItsHandleIsEmpty)
{
    writeWav(dir.file("level.wav"), constantSamples(framesOf(0.1), 1500));
    openPulled();
    AudioHandle music = loadMusic(dir.file("level.wav").c_str());
    playMusicLooped(music);
    Samples before = pullMusic(framesOf(0.3));

    freeMusic(music);
    playMusicLooped(music);
    Samples after = pullMusic(framesOf(0.5));

    EXPECT_EQ(before, constantSamples(framesOf(0.3), 1500));
    EXPECT_TRUE(silent(after)) << "the music went on after it was freed";
}

TEST_F(AudioOutputTest, HandlesFromAClosedOutputStayEmpty)
{
    std::string path = sourcePath("audio/plink.wav");
    openPulled();
    AudioHandle before = loadSample(path.c_str());
    ASSERT_NE(before, 0u);
    closeAudioOutput();

    openPulled();
    playSample(before);
    AudioHandle after = loadSample(path.c_str());
    Samples heard = pullEffects(framesOf(0.4));

    EXPECT_NE(after, before);
    EXPECT_TRUE(silent(heard));
}

// Half a second of silence, then a tone standing on a level, eased in over
// 20 ms: wherever a take-over falls in the tone, the old playback is far from
// silent, and the sound itself never steps by much.
Samples silenceThenTone()
{
    const size_t lead = framesOf(0.5), ease = framesOf(0.02), tone = framesOf(5.0);
    Samples samples(lead * 2, 0);
    for (size_t frame = 0; frame < tone; ++frame) {
        double phase = 2 * M_PI * 1000 * double(frame) / audioOutputRate;
        double value = std::min(1.0, double(frame) / double(ease)) * (0.3 + 0.1 * std::sin(phase));
        samples.insert(samples.end(), 2, static_cast<int16_t>(std::lrint(value * 32767)));
    }
    return samples;
}

int32_t largestStep(const Samples& samples, size_t begin, size_t end)
{
    int32_t largest = 0;
    for (size_t index = begin + 2; index < end; ++index)
        largest = std::max(largest, std::abs(samples[index] - samples[index - 2]));
    return largest;
}

// The first playback is taken over half-way through its tone while the three
// others and its restart are still in their silent lead, so around the
// take-over the mix is the old playback alone, cut or faded.
TEST_F(AudioOutputTest, TakenOverPlaybackFadesOutWithoutAClick)
{
    constexpr int32_t stepMargin = 64;  // a 5 ms fade of a sound at 0.4 of full scale steps by 60 at most
    Samples sound = silenceThenTone();
    writeWav(dir.file("tone.wav"), sound);
    openPulled();
    AudioHandle sample = loadSample(dir.file("tone.wav").c_str());
    playSample(sample);
    Samples heard = pullEffects(framesOf(1.0));
    for (int32_t play = 0; play < playbacksPerSample; ++play)
        playSample(sample);
    Samples rest = pullEffects(framesOf(0.3));
    heard.insert(heard.end(), rest.begin(), rest.end());

    size_t onset = firstSound(heard);
    size_t soundOnset = firstSound(sound);
    size_t takeOver = onset;
    while (takeOver < heard.size() && soundOnset + takeOver - onset < sound.size() &&
           heard[takeOver] == sound[soundOnset + takeOver - onset])
        ++takeOver;
    size_t silence = takeOver;
    while (silence + 1 < heard.size() && (heard[silence] != 0 || heard[silence + 1] != 0))
        silence += 2;
    ASSERT_LT(silence + 1, heard.size()) << "the first playback never fell silent";
    EXPECT_LE((silence - takeOver) / 2, size_t(takeOverFadeFrames) + 1) << "faded out too slowly";
    EXPECT_LE(largestStep(heard, onset, silence + 2), largestStep(sound, 0, sound.size()) + stepMargin);
}

// exit() runs while the outputs' threads (SDL's dummy driver's, which mix
// as fast as they are let) still read the sounds; the outputs must be closed
// before exit destroys them.
TEST_F(AudioOutputTest, ExitWhileSoundPlaysEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string effect = sourcePath("audio/echobell.wav");
    std::string music = sourcePath("audio/backgroundmusic.mp3");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (!openAudioOutput())
                std::exit(2);
            playSample(loadSample(effect.c_str()));
            playMusicLooped(loadMusic(music.c_str()));
            std::filesystem::remove_all(dir.path);  // exit skips the fixture's cleanup
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
