#pragma once
// Hearing what the game plays without a sound device: a back end of the
// test's own opens at once and plays only when the test pulls frames from its
// outputs, on the test's own thread, a mixing buffer at a time as a device
// would. What comes out is the game's real mix, and nothing depends on how
// fast a thread runs. Also the sound files the tests write (16-bit PCM WAV,
// little-endian whatever the host) in a folder of their own, and a decoding
// of the game's files that shares nothing with the game's decoder.

#include <gtest/gtest.h>

#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "sound/audio_output.h"
#include "sound/sound_back_end.h"

// What the tests ask of the audio layer and the game never does; defined in
// sound/audio_output.cpp, beside the effects' mix they read.
// How many effect playbacks are sounding now, over all samples.
int32_t samplesPlaying();
// Cuts off every effect playback at once, fading ones too; the music plays on.
void stopSamples();

namespace soundtest {

namespace fs = std::filesystem;

// Interleaved left/right samples.
using Samples = std::vector<int16_t>;

inline size_t framesOf(double seconds) { return static_cast<size_t>(seconds * audioOutputRate); }

// The outputs the pulled back end has open.
struct PulledOutputs {
    FillOutput effects = nullptr;
    FillOutput music = nullptr;
    bool musicHasItsOwn = true;  // as the test sets it before opening
    bool open = false;
    bool started = false;
};

inline PulledOutputs pulled;

inline bool openPulled(FillOutput fillEffects, FillOutput fillMusic)
{
    pulled.effects = fillEffects;
    pulled.music = fillMusic;
    pulled.open = true;
    pulled.started = false;
    return true;
}

inline const SoundBackEnd pulledBackEnd = {
    openPulled,
    [] { return pulled.musicHasItsOwn; },
    [] { pulled.started = true; },
    [] { return false; },
    [] { pulled.open = pulled.started = false; },
    [] {},
};

// Opens the game's audio layer on the pulled back end; the music has an
// output of its own unless told otherwise.
inline bool openPulledOutput(bool musicHasItsOwn = true)
{
    pulled.musicHasItsOwn = musicHasItsOwn;
    const SoundBackEnd* backEnds[] = {&pulledBackEnd};
    return openAudioOutputOn(backEnds, 1);
}

// The next frames of one output, a buffer of the given length at a time.
inline Samples pull(FillOutput fill, size_t frames, int32_t bufferFrames)
{
    Samples heard(frames * audioOutputChannels);
    for (size_t done = 0; done < frames; done += size_t(bufferFrames)) {
        size_t now = std::min(frames - done, size_t(bufferFrames));
        fill(heard.data() + done * audioOutputChannels, now * audioOutputChannels);
    }
    return heard;
}

inline Samples pullEffects(size_t frames)
{
    EXPECT_TRUE(pulled.started) << "pulled before the outputs started";
    return pull(pulled.effects, frames, audioMixBufferFrames);
}

inline Samples pullMusic(size_t frames)
{
    EXPECT_TRUE(pulled.started) << "pulled before the outputs started";
    return pull(pulled.music, frames, musicMixBufferFrames);
}

// A fresh directory under the system's temporary directory, of this process
// alone, removed by its destructor.
struct TempDir {
    fs::path path;

    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "orbivane-sound-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

inline void putLittleEndian(std::ofstream& out, uint32_t value, int32_t bytes)
{
    for (int32_t byte = 0; byte < bytes; ++byte)
        out.put(static_cast<char>((value >> (8 * byte)) & 0xff));
}

// 16-bit PCM WAV of the given channels at the given rate: by default stereo
// at the output's rate, which plays unconverted.
inline void writeWav(const std::string& path, const Samples& samples, uint16_t channels = 2,
                     uint32_t rate = audioOutputRate)
{
    const uint32_t bytesPerFrame = channels * 2u;
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    putLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);  // integer PCM
    putLittleEndian(out, channels, 2);
    putLittleEndian(out, rate, 4);
    putLittleEndian(out, rate * bytesPerFrame, 4);
    putLittleEndian(out, bytesPerFrame, 2);
    putLittleEndian(out, 16, 2);
    out.write("data", 4);
    putLittleEndian(out, dataBytes, 4);
    for (int16_t sample : samples)
        putLittleEndian(out, static_cast<uint16_t>(sample), 2);
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The first bytes of a file, as many as it holds up to the count.
inline std::string fileHead(const std::string& path, size_t bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

inline uint32_t littleEndianAt(const std::string& bytes, size_t offset, int32_t count)
{
    uint32_t value = 0;
    for (int32_t byte = count - 1; byte >= 0; --byte)
        value = value << 8 | static_cast<uint8_t>(bytes[offset + size_t(byte)]);
    return value;
}

// The game's WAV files as their bytes say: a "fmt " chunk of 16-bit PCM at the
// output's rate and a "data" chunk, mono read onto both sides.
inline Samples wavAsWritten(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t channels = 0;
    Samples samples;
    for (size_t chunk = 12; chunk + 8 <= bytes.size();) {
        std::string id = bytes.substr(chunk, 4);
        uint32_t size = littleEndianAt(bytes, chunk + 4, 4);
        if (id == "fmt ")
            channels = littleEndianAt(bytes, chunk + 10, 2);
        if (id == "data")
            for (size_t at = chunk + 8; at + 2 <= chunk + 8 + size && at + 2 <= bytes.size(); at += 2) {
                auto sample = static_cast<int16_t>(littleEndianAt(bytes, at, 2));
                samples.insert(samples.end(), channels == 1 ? 2 : 1, sample);
            }
        chunk += 8 + size + (size & 1);
    }
    return samples;
}

// An MP3 file decoded by libmpg123 itself to 16-bit stereo, gapless as the
// encoder's info frame asks.
inline Samples mp3AsDecodedByMpg123(const std::string& path)
{
    mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
    Samples samples;
    if (!decoder)
        return samples;
    mpg123_param(decoder, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_STEREO, 0);
    mpg123_format_none(decoder);
    mpg123_format(decoder, audioOutputRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(decoder, path.c_str()) == MPG123_OK) {
        std::vector<unsigned char> buffer(65536);
        size_t done = 0;
        int result;
        do {
            result = mpg123_read(decoder, buffer.data(), buffer.size(), &done);
            // mpg123 writes its samples in the host's byte order.
            for (size_t at = 0; at + 1 < done; at += 2) {
                int16_t sample;
                std::memcpy(&sample, buffer.data() + at, sizeof sample);
                samples.push_back(sample);
            }
        } while (result == MPG123_OK || result == MPG123_NEW_FORMAT);
        mpg123_close(decoder);
    }
    mpg123_delete(decoder);
    return samples;
}

// A stereo sample holding one value throughout: a mix of such playbacks shows
// how many are sounding at every frame.
inline Samples constantSamples(size_t frames, int16_t value) { return Samples(frames * 2, value); }

// Index of the first non-silent sample, or the size when all is silent.
inline size_t firstSound(const Samples& samples)
{
    size_t index = 0;
    while (index < samples.size() && samples[index] == 0)
        ++index;
    return index & ~size_t{1};  // the frame's left sample
}

inline bool silent(const Samples& samples) { return firstSound(samples) == samples.size(); }

// Number of samples of reference, from its first sound on, that heard does
// not reproduce exactly from its own first sound on.
inline size_t mismatchesFromOnset(const Samples& heard, const Samples& reference)
{
    size_t heardStart = firstSound(heard);
    size_t referenceStart = firstSound(reference);
    size_t count = reference.size() - referenceStart;
    if (heardStart + count > heard.size())
        return count;
    size_t mismatches = 0;
    for (size_t index = 0; index < count; ++index)
        mismatches += heard[heardStart + index] != reference[referenceStart + index];
    return mismatches;
}

}  // namespace soundtest
