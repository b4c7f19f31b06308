// The game's decoding of its sound files, against a decoding that shares
// nothing with it: the files' own bytes for WAV, libmpg123 for MP3. Files at
// another rate or with more channels, and damaged ones, decode to nothing.

#include "sound/sound_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "tests/gl_fixture.h"
#include "tests/pulled_sound.h"

using namespace soundtest;

namespace {

int32_t largestDifference(const Samples& decoded, const Samples& reference)
{
    int32_t largest = 0;
    for (size_t index = 0; index < decoded.size() && index < reference.size(); ++index)
        largest = std::max(largest, std::abs(decoded[index] - reference[index]));
    return largest;
}

class GameSound : public ::testing::TestWithParam<const char*> {};

// libsndfile reads MP3 through mpg123 in floating point and rounds it to 16
// bits itself, one step away from mpg123's own rounding at most; WAV it reads
// as written.
TEST_P(GameSound, DecodesAsTheFileHoldsIt)
{
    std::string path = sourcePath(std::string("audio/") + GetParam());
    bool mp3 = path.size() > 4 && path.compare(path.size() - 4, 4, ".mp3") == 0;
    Samples reference = mp3 ? mp3AsDecodedByMpg123(path) : wavAsWritten(path);
    ASSERT_FALSE(reference.empty());

    Samples decoded = decodeSoundFile(path.c_str());

    ASSERT_EQ(decoded.size(), reference.size());
    EXPECT_LE(largestDifference(decoded, reference), mp3 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Files, GameSound,
                         ::testing::Values("implosion.mp3", "bleep.wav", "echobell.wav", "plink.wav",
                                           "backgroundmusic.mp3"));

class DecoderTest : public ::testing::Test {
protected:
    TempDir dir;

    void write(const std::string& name, const std::string& bytes) { writeBytes(dir.file(name), bytes); }
    Samples decode(const std::string& name) { return decodeSoundFile(dir.file(name).c_str()); }
};

TEST_F(DecoderTest, AMonoFileSoundsTheSameOnBothSides)
{
    writeWav(dir.file("mono.wav"), {100, -200, 300}, 1);

    EXPECT_EQ(decode("mono.wav"), (Samples{100, 100, -200, -200, 300, 300}));
}

struct OtherLayout {
    const char* name;
    uint16_t channels;
    uint32_t rate;
};

void PrintTo(const OtherLayout& layout, std::ostream* out) { *out << layout.name; }

class FileOfAnotherLayout : public DecoderTest, public ::testing::WithParamInterface<OtherLayout> {};

// Played at the outputs' rate, such a file would sound at the wrong pitch.
TEST_P(FileOfAnotherLayout, IsTreatedAsMissing)
{
    writeWav(dir.file("other.wav"), Samples(size_t(GetParam().channels) * 1000, 1000), GetParam().channels,
             GetParam().rate);

    EXPECT_TRUE(decode("other.wav").empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, FileOfAnotherLayout,
                         ::testing::Values(OtherLayout{"HalfTheRate", 2, 22050}, OtherLayout{"Mono48k", 1, 48000},
                                           OtherLayout{"ThreeChannels", 3, 44100}),
                         [](const ::testing::TestParamInfo<OtherLayout>& info) { return info.param.name; });

std::string randomBytes(size_t count, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

TEST_F(DecoderTest, DamagedFilesDecodeToNothing)
{
    std::string wav = sourcePath("audio/plink.wav");
    std::string mp3 = sourcePath("audio/implosion.mp3");
    write("empty.wav", "");
    write("text.mp3", "not a sound, only words in a file named like one");
    write("header-cut.wav", fileHead(wav, 30));
    write("header-cut.mp3", fileHead(mp3, 200));
    write("random.wav", randomBytes(65536, 1));
    write("random.mp3", randomBytes(65536, 2));
    writeWav(dir.file("no-frames.wav"), Samples{});

    for (const char* name : {"missing.wav", "empty.wav", "text.mp3", "header-cut.wav", "header-cut.mp3",
                             "random.wav", "random.mp3", "no-frames.wav"})
        EXPECT_TRUE(decode(name).empty()) << name;
}

// A header that claims far more than the file holds gives what it holds.
TEST_F(DecoderTest, AFileCutShortGivesWhatItHolds)
{
    std::string wav = sourcePath("audio/echobell.wav");
    Samples whole = wavAsWritten(wav);
    write("cut.wav", fileHead(wav, 44 + 4000));

    Samples decoded = decode("cut.wav");

    EXPECT_EQ(decoded, Samples(whole.begin(), whole.begin() + 2000));
}

}  // namespace
