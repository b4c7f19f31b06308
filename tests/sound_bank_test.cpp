// The sound bank heard by pulling its outputs, with the game's own sound
// files, in a working directory of its own for each test.

#include "sound/sound_bank.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "sound/audio_output.h"
#include "sound/effects_limiter.h"
#include "sound/sound_decoder.h"
#include "tests/gl_fixture.h"
#include "tests/pulled_sound.h"

using namespace soundtest;

namespace {

const char* const musicPath = "./audio/backgroundmusic.mp3";
const std::vector<std::string> gameSoundFiles = {"implosion.mp3", "bleep.wav", "echobell.wav",
                                                 "plink.wav", "backgroundmusic.mp3"};

// Runs each test in a fresh directory holding copies of the game's sounds and
// a fresh SoundBank, on pulled outputs; the output is closed and the old
// directory restored after.
class SoundBankTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string oldDirectory = std::filesystem::current_path().string();

    void SetUp() override
    {
        closeAudioOutput();
        SoundBank::instance() = SoundBank{};
        std::filesystem::create_directory(dir.path / "audio");
        for (const std::string& name : gameSoundFiles)
            std::filesystem::copy_file(sourcePath("audio/" + name), dir.path / "audio" / name);
        std::filesystem::current_path(dir.path);
        ASSERT_TRUE(openPulledOutput());
    }

    void TearDown() override
    {
        closeAudioOutput();
        SoundBank::instance() = SoundBank{};
        std::filesystem::current_path(oldDirectory);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("PIPEWIRE_REMOTE");
    }

    void replaceSound(const std::string& name, const Samples& samples)
    {
        writeWav("audio/" + name, samples);
    }
};

const char* effectFile(SoundEffect effect)
{
    switch (effect) {
    case Implosion: return "./audio/implosion.mp3";
    case Bleep: return "./audio/bleep.wav";
    case EchoBell: return "./audio/echobell.wav";
    case Plink: return "./audio/plink.wav";
    }
    return "";
}

TEST_F(SoundBankTest, InitLoadsTheFourEffectsInOrder)
{
    auto& bank = SoundBank::instance();
    bank.init();

    EXPECT_NE(bank.samples[Implosion], 0u);
    EXPECT_LT(bank.samples[Implosion], bank.samples[Bleep]);
    EXPECT_LT(bank.samples[Bleep], bank.samples[EchoBell]);
    EXPECT_LT(bank.samples[EchoBell], bank.samples[Plink]);
    EXPECT_EQ(bank.music, 0u);
}

class EffectPlayback : public SoundBankTest, public ::testing::WithParamInterface<SoundEffect> {};

TEST_P(EffectPlayback, OutputCarriesTheEffectFromItsBeginning)
{
    auto& bank = SoundBank::instance();
    bank.init();
    Samples reference = decodeSoundFile(effectFile(GetParam()));
    ASSERT_FALSE(reference.empty());

    bank.playEffect(GetParam());
    Samples heard = pullEffects(reference.size() / 2 + limiterLookAheadFrames);

    EXPECT_EQ(mismatchesFromOnset(heard, reference), 0u);
}

INSTANTIATE_TEST_SUITE_P(PlayedEffects, EffectPlayback, ::testing::Values(Implosion, EchoBell, Plink));

// Every play of a constant-level sample raises the output by one level, so the
// output counts the playbacks; the sample is long enough that none ends
// before the fifth play. The frames between whole levels are the taken-over
// playback fading out beside its restart.
TEST_F(SoundBankTest, FifthPlayOfAnEffectTakesOverTheFirst)
{
    constexpr int16_t level = 1000;
    const size_t length = framesOf(5.0);
    replaceSound("plink.wav", constantSamples(length, level));
    auto& bank = SoundBank::instance();
    bank.init();

    // Each play in a later mixing buffer.
    Samples heard;
    for (int play = 0; play < 5; ++play) {
        bank.playEffect(Plink);
        Samples buffer = pullEffects(audioMixBufferFrames);
        heard.insert(heard.end(), buffer.begin(), buffer.end());
    }
    Samples rest = pullEffects(length + limiterLookAheadFrames);
    heard.insert(heard.end(), rest.begin(), rest.end());

    std::vector<size_t> starts, ends;  // frames where a playback is added or dropped
    size_t fadingFrames = 0;
    int32_t previous = 0;
    for (size_t frame = 0; frame < heard.size() / 2; ++frame) {
        int32_t playing = heard[frame * 2] / level;
        if (heard[frame * 2] != playing * level) {
            ASSERT_EQ(previous, playbacksPerSample) << "a fade while not all playbacks are busy, frame " << frame;
            ++fadingFrames;
            continue;
        }
        ASSERT_LE(playing, playbacksPerSample) << "frame " << frame;
        for (; previous < playing; ++previous)
            starts.push_back(frame);
        for (; previous > playing; --previous)
            ends.push_back(frame);
    }
    // Four starts are heard; the fifth play replaced a running playback.
    EXPECT_EQ(fadingFrames, size_t{takeOverFadeFrames});
    ASSERT_EQ(starts.size(), 4u);
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_LT(starts[0], starts[1]);
    // The first playback never ends on its own: the fifth cut it off and its
    // restart ends last, after the second, third and fourth ended in order.
    EXPECT_EQ(ends[0], starts[1] + length);
    EXPECT_EQ(ends[1], starts[2] + length);
    EXPECT_EQ(ends[2], starts[3] + length);
    EXPECT_GT(ends[3], starts[3] + length);
}

int32_t peakOf(const Samples& samples)
{
    int32_t peak = 0;
    for (int16_t sample : samples)
        peak = std::max(peak, std::abs(int32_t{sample}));
    return peak;
}

double dbfs(int32_t level) { return 20 * std::log10(level / 32768.0); }

double peakDbfs(const Samples& samples) { return dbfs(peakOf(samples)); }

// The loudest the sound server's sum of the effects' and the music's outputs
// can come out, wherever their buffers fall against each other.
double loudestSumDbfs(const Samples& effects, const Samples& music) { return dbfs(peakOf(effects) + peakOf(music)); }

// Every effect started as many times as it can sound at once.
const std::vector<SoundEffect> everyPlaybackOfEveryEffect = {EchoBell,  EchoBell,  EchoBell,  EchoBell,
                                                             Implosion, Implosion, Implosion, Implosion,
                                                             Plink,     Plink,     Plink,     Plink};

enum class HeardPeak { BelowFullScale, AsInTheBellsFile };

struct Pile {
    const char* name;
    std::vector<SoundEffect> effects;  // started together
    bool overMusic;
    HeardPeak heardPeak;
};

void PrintTo(const Pile& pile, std::ostream* out) { *out << pile.name; }

class PileOfEffects : public SoundBankTest, public ::testing::WithParamInterface<Pile> {};

TEST_P(PileOfEffects, MixKeepsItsPeakWhereItBelongs)
{
    constexpr double highestPeakDbfs = -0.3;
    constexpr double bellLevelToleranceDb = 0.5;
    auto& bank = SoundBank::instance();
    bank.init();
    double bellFilePeak = peakDbfs(decodeSoundFile(effectFile(EchoBell)));
    if (GetParam().overMusic)
        bank.playMusic(musicPath);
    for (SoundEffect effect : GetParam().effects)
        bank.playEffect(effect);
    Samples heard = pullEffects(framesOf(2.0));
    Samples music = pullMusic(framesOf(2.0));

    if (GetParam().heardPeak == HeardPeak::BelowFullScale)
        EXPECT_LT(loudestSumDbfs(heard, music), highestPeakDbfs);
    else
        EXPECT_NEAR(peakDbfs(heard), bellFilePeak, bellLevelToleranceDb);
}

INSTANTIATE_TEST_SUITE_P(
    Piles, PileOfEffects,
    ::testing::Values(Pile{"EveryPlaybackOfEveryEffectOverTheMusic", everyPlaybackOfEveryEffect, true,
                           HeardPeak::BelowFullScale},
                      Pile{"OneBellOverSilence", {EchoBell}, false, HeardPeak::AsInTheBellsFile}),
    [](const ::testing::TestParamInfo<Pile>& info) { return std::string(info.param.name); });

// The music in the left channel only and every effect in the right only. The
// music comes out of an output of its own, where the effects cannot touch it;
// where that output cannot be opened, it comes out in the left channel of the
// effects' output instead, beside the limited effects. Either way, however
// the effects pile up, the music is heard sample for sample as in its file,
// and everything together stays below full scale.
enum class MusicOutput { OwnOutput, SharedWithTheEffects };

struct EffectsOverMusic {
    const char* name;
    std::vector<SoundEffect> effects;  // started together
    bool alone;                        // one effect: heard at its own level
    MusicOutput musicOutput;
};

void PrintTo(const EffectsOverMusic& burst, std::ostream* out) { *out << burst.name; }

class SplitBus : public SoundBankTest, public ::testing::WithParamInterface<EffectsOverMusic> {};

Samples oneChannel(Samples samples, size_t kept)
{
    for (size_t index = 1 - kept; index < samples.size(); index += 2)
        samples[index] = 0;
    return samples;
}

double channelPeakDbfs(const Samples& samples, size_t channel)
{
    int32_t peak = 0;
    for (size_t index = channel; index < samples.size(); index += 2)
        peak = std::max(peak, std::abs(int32_t{samples[index]}));
    return 20 * std::log10(peak / 32768.0);
}

TEST_P(SplitBus, TheEffectsNeverTurnTheMusicDown)
{
    constexpr size_t left = 0, right = 1;
    constexpr double highestPeakDbfs = -0.3;
    constexpr double aloneToleranceDb = 0.5;
    bool sharedOutput = GetParam().musicOutput == MusicOutput::SharedWithTheEffects;
    closeAudioOutput();
    ASSERT_TRUE(openPulledOutput(!sharedOutput));
    Samples music = oneChannel(decodeSoundFile(musicPath), left);
    for (SoundEffect effect : {Implosion, Bleep, EchoBell, Plink})
        replaceSound(std::filesystem::path(effectFile(effect)).filename(),
                     oneChannel(decodeSoundFile(effectFile(effect)), right));
    replaceSound("backgroundmusic.mp3", music);
    double effectPeak = channelPeakDbfs(decodeSoundFile(effectFile(GetParam().effects[0])), right);
    auto& bank = SoundBank::instance();
    bank.init();
    bank.playMusic(musicPath);
    // Where the music has no output of its own, nothing pulls one.
    auto pullBoth = [&](Samples& heard, Samples& musicHeard, size_t frames) {
        Samples effects = pullEffects(frames);
        Samples music = sharedOutput ? effects : pullMusic(frames);
        heard.insert(heard.end(), effects.begin(), effects.end());
        musicHeard.insert(musicHeard.end(), music.begin(), music.end());
    };
    Samples heard, musicHeard;
    pullBoth(heard, musicHeard, framesOf(0.5));
    for (SoundEffect effect : GetParam().effects)
        bank.playEffect(effect);
    pullBoth(heard, musicHeard, framesOf(2.0));

    size_t onset = firstSound(musicHeard);
    size_t end = musicHeard.size();
    size_t musicOnset = firstSound(music);
    size_t compared = 0, differing = 0;
    for (size_t index = onset; index < end && musicOnset + index - onset < music.size(); index += 2) {
        differing += musicHeard[index] != music[musicOnset + index - onset];
        ++compared;
    }
    EXPECT_EQ(compared, framesOf(2.5));
    EXPECT_EQ(differing, 0u) << "music frames scaled, of " << compared;
    if (sharedOutput) {
        EXPECT_LT(peakDbfs(heard), highestPeakDbfs);
    } else {
        EXPECT_TRUE(silent(oneChannel(heard, left))) << "music in the effects' output";
        EXPECT_LT(loudestSumDbfs(heard, musicHeard), highestPeakDbfs);
    }
    if (GetParam().alone)
        EXPECT_NEAR(channelPeakDbfs(heard, right), effectPeak, aloneToleranceDb);
    else
        EXPECT_GT(channelPeakDbfs(heard, right), effectPeak) << "the burst was not heard";
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, SplitBus,
    ::testing::Values(EffectsOverMusic{"EveryPlaybackOfEveryEffect", everyPlaybackOfEveryEffect, false,
                                       MusicOutput::OwnOutput},
                      EffectsOverMusic{"OneBell", {EchoBell}, true, MusicOutput::OwnOutput},
                      EffectsOverMusic{"EveryPlaybackOfEveryEffectOnOneOutput", everyPlaybackOfEveryEffect, false,
                                       MusicOutput::SharedWithTheEffects},
                      EffectsOverMusic{"OneBellOnOneOutput", {EchoBell}, true, MusicOutput::SharedWithTheEffects}),
    [](const ::testing::TestParamInfo<EffectsOverMusic>& info) { return std::string(info.param.name); });

// The largest second difference in a run of frames, over both channels: a
// click at a seam stands out in it.
int32_t roughness(const Samples& samples, size_t firstFrame, size_t frames)
{
    int32_t largest = 0;
    for (size_t index = (firstFrame + 1) * 2; index < (firstFrame + frames - 1) * 2; ++index) {
        int32_t bend = samples[index + 2] - 2 * samples[index] + samples[index - 2];
        largest = std::max(largest, std::abs(bend));
    }
    return largest;
}

// The roughness that nine in ten stretches of the given length stay under.
int32_t usualRoughness(const Samples& piece, size_t frames)
{
    std::vector<int32_t> stretches;
    for (size_t first = 0; first + frames <= piece.size() / 2; first += frames)
        stretches.push_back(roughness(piece, first, frames));
    auto ninetieth = stretches.begin() + static_cast<std::ptrdiff_t>(stretches.size() * 9 / 10);
    std::nth_element(stretches.begin(), ninetieth, stretches.end());
    return *ninetieth;
}

double rootMeanSquare(Samples::const_iterator begin, Samples::const_iterator end)
{
    double sum = 0;
    for (auto sample = begin; sample != end; ++sample)
        sum += double(*sample) * *sample;
    return std::sqrt(sum / double(end - begin));
}

// Encoder delay or padding left in the file would be a near-silent stretch at
// its start or end, a gap each time the music comes round.
TEST_F(SoundBankTest, MusicLoopHasNoSilentEdgesAndNoClickAtItsSeam)
{
    constexpr size_t edgeFrames = 1024;
    constexpr size_t stretchFrames = 256;
    Samples piece = decodeSoundFile(musicPath);
    ASSERT_GT(piece.size(), edgeFrames * 4);

    double whole = rootMeanSquare(piece.begin(), piece.end());
    EXPECT_GT(rootMeanSquare(piece.begin(), piece.begin() + edgeFrames * 2), whole / 10);
    EXPECT_GT(rootMeanSquare(piece.end() - edgeFrames * 2, piece.end()), whole / 10);
    Samples seam(piece.end() - stretchFrames, piece.end());
    seam.insert(seam.end(), piece.begin(), piece.begin() + stretchFrames);
    EXPECT_LE(roughness(seam, 0, stretchFrames), usualRoughness(piece, stretchFrames));
}

TEST_F(SoundBankTest, MusicPlaysAndRepeatsWithoutAGap)
{
    auto& bank = SoundBank::instance();
    bank.init();
    Samples piece = decodeSoundFile(musicPath);
    ASSERT_FALSE(piece.empty());
    const size_t seamFrames = framesOf(1.0);

    bank.playMusic(musicPath);
    ASSERT_NE(bank.music, 0u);
    // Heard a second at a time, so the test holds the piece only twice: its
    // own decoding and the bank's.
    size_t differing = 0;
    for (size_t frame = 0; frame < piece.size() / 2 + seamFrames; frame += seamFrames) {
        Samples heard = pullMusic(seamFrames);
        for (size_t index = 0; index < heard.size(); ++index)
            differing += heard[index] != piece[(frame * 2 + index) % piece.size()];
    }
    EXPECT_EQ(differing, 0u) << "the output is not the piece followed at once by its beginning";
}

TEST_F(SoundBankTest, NewMusicReplacesAndReleasesTheOld)
{
    replaceSound("first.wav", constantSamples(framesOf(0.1), 1000));
    replaceSound("second.wav", constantSamples(framesOf(0.1), 3000));
    auto& bank = SoundBank::instance();
    bank.init();

    bank.playMusic("./audio/first.wav");
    AudioHandle first = bank.music;
    Samples before = pullMusic(framesOf(0.25));
    bank.playMusic("./audio/second.wav");
    playMusicLooped(first);  // a released stream can no longer start
    Samples after = pullMusic(framesOf(0.25));

    EXPECT_NE(bank.music, first);
    EXPECT_EQ(before, constantSamples(framesOf(0.25), 1000));
    EXPECT_EQ(after, constantSamples(framesOf(0.25), 3000)) << "only the new music may be heard once it started";
}

// How the plink file can be spoiled; each must behave as if it were absent.
enum class Spoiled { Missing, Empty, NotASound, CutInItsHeader };

class SpoiledPlink : public SoundBankTest, public ::testing::WithParamInterface<Spoiled> {
protected:
    void SetUp() override
    {
        SoundBankTest::SetUp();
        std::string path = "audio/plink.wav";
        std::string head(40, '\0');
        std::ifstream(path, std::ios::binary).read(head.data(), 40);
        std::filesystem::remove(path);
        switch (GetParam()) {
        case Spoiled::Missing: break;
        case Spoiled::Empty: std::ofstream(path, std::ios::binary); break;
        case Spoiled::NotASound: std::ofstream(path, std::ios::binary) << "a plink, in words"; break;
        case Spoiled::CutInItsHeader: std::ofstream(path, std::ios::binary) << head; break;
        }
    }
};

TEST_P(SpoiledPlink, SilencesOnlyThatEffect)
{
    auto& bank = SoundBank::instance();
    bank.init();
    Samples bell = decodeSoundFile(effectFile(EchoBell));

    bank.playEffect(Plink);
    bank.playEffect(EchoBell);
    Samples heard = pullEffects(bell.size() / 2 + limiterLookAheadFrames);

    EXPECT_EQ(bank.samples[Plink], 0u);
    EXPECT_NE(bank.samples[Implosion], 0u);
    EXPECT_NE(bank.samples[Bleep], 0u);
    EXPECT_EQ(mismatchesFromOnset(heard, bell), 0u) << "the bell alone, nothing of the plink";
}

TEST_P(SpoiledPlink, MusicStillPlays)
{
    auto& bank = SoundBank::instance();
    bank.init();
    bank.playEffect(Plink);
    bank.playMusic(musicPath);
    Samples heard = pullMusic(framesOf(1.0));

    EXPECT_NE(bank.music, 0u);
    EXPECT_FALSE(silent(heard));
}

INSTANTIATE_TEST_SUITE_P(Files, SpoiledPlink,
                         ::testing::Values(Spoiled::Missing, Spoiled::Empty, Spoiled::NotASound,
                                           Spoiled::CutInItsHeader));

TEST_F(SoundBankTest, WithoutAnOutputEverythingIsSilentAndQuiet)
{
    closeAudioOutput();
    setenv("SDL_AUDIODRIVER", "orbivane_no_such_driver", 1);
    setenv("PIPEWIRE_REMOTE", "orbivane-no-such-pipewire", 1);
    auto& bank = SoundBank::instance();

    ::testing::internal::CaptureStderr();
    bank.init();
    for (SoundEffect effect : {Implosion, Bleep, EchoBell, Plink})
        bank.playEffect(effect);
    bank.playMusic(musicPath);
    bank.playMusic(musicPath);

    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(bank.samples, (std::array<uint32_t, 5>{}));
    EXPECT_EQ(bank.music, 0u);
}

// The game ends through exit() inside the windowing toolkit, with the music
// and maybe an effect still playing on the sound device's threads (SDL's
// dummy driver's).
TEST_F(SoundBankTest, ExitWithMusicPlayingEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    closeAudioOutput();
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            auto& bank = SoundBank::instance();
            bank.init();
            if (bank.samples[EchoBell] == 0)  // loaded only where the output opened
                std::exit(2);
            bank.playMusic(musicPath);
            bank.playEffect(EchoBell);
            std::filesystem::remove_all(dir.path);  // exit skips the fixture's cleanup
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
