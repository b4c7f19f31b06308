// The audio layer heard through SDL's disk driver: loading, silence on every
// failure, music that repeats, release, and a clean exit while sound plays.

#include "resources/audio_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/audio_capture.h"
#include "tests/gl_fixture.h"

using namespace audiotest;

namespace {

class AudioOutputTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string capture = dir.file("capture.raw");

    void SetUp() override { closeAudioOutput(); }

    void TearDown() override
    {
        closeAudioOutput();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("AUDIODEV");
    }

    void openCapture()
    {
        useDiskOutput(capture, fastDelayMs);
        ASSERT_TRUE(openAudioOutput());
    }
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

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string fileHead(const std::string& path, size_t bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

struct NoDevice {
    const char* driver;
    const char* device;  // AUDIODEV, or null
};

class AudioWithoutDevice : public AudioOutputTest, public ::testing::WithParamInterface<NoDevice> {};

TEST_P(AudioWithoutDevice, EveryCallIsSilentAndHarmless)
{
    setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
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
    EXPECT_FALSE(audioOutputIsOpen());
    EXPECT_EQ(sample, 0u);
    EXPECT_EQ(stream, 0u);
    EXPECT_EQ(messages, "");
}

// The second case reaches ALSA, which complains on stderr about a device it
// does not know.
INSTANTIATE_TEST_SUITE_P(Drivers, AudioWithoutDevice,
                         ::testing::Values(NoDevice{"orbivane_no_such_driver", nullptr},
                                           NoDevice{"alsa", "orbivane_no_such_pcm"}));

TEST_F(AudioOutputTest, UnreadableFilesGiveTheEmptyHandleQuietly)
{
    std::string wav = sourcePath("audio/plink.wav");
    std::string mp3 = sourcePath("audio/implosion.mp3");
    writeBytes(dir.file("empty.wav"), "");
    writeBytes(dir.file("text.wav"), "not a sound, only words in a file named like one");
    writeBytes(dir.file("text.mp3"), "not a sound, only words in a file named like one");
    writeBytes(dir.file("header-cut.wav"), fileHead(wav, 30));
    writeBytes(dir.file("header-cut.mp3"), fileHead(mp3, 200));
    writeWav(dir.file("no-frames.wav"), Samples{});
    openCapture();

    ::testing::internal::CaptureStderr();
    for (const char* name : {"missing.wav", "empty.wav", "text.wav", "text.mp3", "header-cut.wav",
                             "header-cut.mp3", "no-frames.wav"}) {
        std::string path = dir.file(name);
        AudioHandle sample = loadSample(path.c_str());
        AudioHandle music = loadMusic(path.c_str());
        EXPECT_EQ(sample, 0u) << name;
        EXPECT_EQ(music, 0u) << name;
        playSample(sample);
        playMusicLooped(music);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(silent(finishCapture(capture, framesOf(0.2))));
}

TEST_F(AudioOutputTest, SamplePlaysExactlyAsDecoded)
{
    std::string path = sourcePath("audio/echobell.wav");
    openCapture();
    Samples reference = decodedAsPlayed(path);
    ASSERT_FALSE(reference.empty());

    playSample(loadSample(path.c_str()));
    Samples heard = finishCapture(capture, reference.size() / 2);

    EXPECT_EQ(mismatchesFromOnset(heard, reference), 0u);
}

TEST_F(AudioOutputTest, MusicStartsAgainAfterItsEnd)
{
    constexpr size_t periodFrames = 4410;  // a tenth of a second
    constexpr size_t periods = 5;
    Samples once = rampSamples(periodFrames);
    writeWav(dir.file("short.wav"), once);
    openCapture();

    AudioHandle music = loadMusic(dir.file("short.wav").c_str());
    ASSERT_NE(music, 0u);
    playMusicLooped(music);
    Samples heard = finishCapture(capture, periodFrames * (periods + 1));

    Samples repeated;
    for (size_t period = 0; period < periods; ++period)
        repeated.insert(repeated.end(), once.begin(), once.end());
    EXPECT_EQ(mismatchesFromOnset(heard, repeated), 0u);
}

TEST_F(AudioOutputTest, FreedMusicFallsSilentAndItsHandleIsEmpty)
{
    writeWav(dir.file("level.wav"), constantSamples(framesOf(0.1), 1500));
    openCapture();
    AudioHandle music = loadMusic(dir.file("level.wav").c_str());
    playMusicLooped(music);
    waitForFrames(capture, framesOf(0.3));

    freeMusic(music);
    playMusicLooped(music);
    Samples heard = finishCapture(capture, framesOf(0.5));

    size_t start = firstSound(heard);
    ASSERT_LT(start, heard.size());
    size_t end = start;
    while (end < heard.size() && heard[end] == 1500)
        ++end;
    EXPECT_GE(end - start, framesOf(0.3) * 2);
    EXPECT_GE(heard.size() - end, framesOf(0.4) * 2) << "the music went on after it was freed";
    EXPECT_TRUE(silent(Samples(heard.begin() + static_cast<std::ptrdiff_t>(end), heard.end())));
}

TEST_F(AudioOutputTest, HandlesFromAClosedOutputStayEmpty)
{
    std::string path = sourcePath("audio/plink.wav");
    openCapture();
    AudioHandle before = loadSample(path.c_str());
    ASSERT_NE(before, 0u);
    closeAudioOutput();

    openCapture();
    playSample(before);
    AudioHandle after = loadSample(path.c_str());
    Samples heard = finishCapture(capture, framesOf(0.4));

    EXPECT_NE(after, before);
    EXPECT_TRUE(silent(heard));
}

// exit() runs while the mixing thread still reads the music file; the output
// must be closed before the C library tears its streams down.
TEST_F(AudioOutputTest, ExitWhileSoundPlaysEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string effect = sourcePath("audio/echobell.wav");
    std::string music = sourcePath("audio/backgroundmusic.mp3");
    EXPECT_EXIT(
        {
            useDiskOutput(capture, fastDelayMs);
            openAudioOutput();
            playSample(loadSample(effect.c_str()));
            playMusicLooped(loadMusic(music.c_str()));
            waitForFrames(capture, framesOf(0.2));
            std::filesystem::remove_all(dir.path);  // exit skips the fixture's cleanup
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
