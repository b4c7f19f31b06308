#pragma once
// Hearing what the game plays: SDL's disk audio driver writes the real mix to
// a file, 16-bit stereo frames at 44100 Hz, as fast as the given delay per
// mixing buffer lets it. Tests open the output through the game's own audio
// layer after pointing SDL at that file, play, let the file grow, close the
// output (which flushes the file) and read the frames back. The music has an
// output of its own, whose file lies beside the effects' (musicCaptureOf).

#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "resources/audio_output.h"

namespace audiotest {

namespace fs = std::filesystem;

// Interleaved left/right samples.
using Samples = std::vector<int16_t>;

constexpr int32_t fastDelayMs = 1;         // per mixing buffer: about six times faster than real time
constexpr size_t bytesPerFrame = 4;        // 16-bit stereo
constexpr size_t stdioSlackBytes = 16384;  // what the driver's file may still hold back

inline size_t framesOf(double seconds) { return static_cast<size_t>(seconds * audioOutputRate); }

// A fresh directory under the system's temporary directory, removed by its destructor.
struct TempDir {
    fs::path path;

    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "orbivane-audio-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// Points SDL's audio at the disk driver writing to capturePath.
inline void useDiskOutput(const std::string& capturePath, int32_t delayMs)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capturePath.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
}

inline std::string musicCaptureOf(const std::string& capturePath) { return capturePath + ".music"; }

inline size_t fileBytes(const std::string& path)
{
    std::error_code error;
    size_t bytes = fs::file_size(path, error);
    return error ? 0 : bytes;
}

// Waits until the output has played at least the given frames more (a minute at most).
inline void waitForFrames(const std::string& capturePath, size_t moreFrames)
{
    size_t target = fileBytes(capturePath) + moreFrames * bytesPerFrame + stdioSlackBytes;
    for (int waited = 0; fileBytes(capturePath) < target && waited < 60000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

inline Samples readCapture(const std::string& capturePath)
{
    Samples samples(fileBytes(capturePath) / sizeof(int16_t));
    std::ifstream(capturePath, std::ios::binary)
        .read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
    return samples;
}


// Lets the capture grow by at least the given frames, then closes the output
// and returns everything captured since it opened.
inline Samples finishCapture(const std::string& capturePath, size_t moreFrames)
{
    waitForFrames(capturePath, moreFrames);
    closeAudioOutput();
    return readCapture(capturePath);
}

// A sound file decoded to the output's format by SDL_mixer itself, as the
// reference the capture is compared with; the output must be open.
inline Samples decodedAsPlayed(const std::string& path)
{
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk)
        return {};
    const int16_t* begin = reinterpret_cast<const int16_t*>(chunk->abuf);
    Samples samples(begin, begin + chunk->alen / sizeof(int16_t));
    Mix_FreeChunk(chunk);
    return samples;
}

// Writes 16-bit stereo PCM at the output's rate, so SDL plays it unconverted.
inline void writeWav(const std::string& path, const Samples& samples)
{
    auto put32 = [](std::ofstream& out, uint32_t value) { out.write(reinterpret_cast<const char*>(&value), 4); };
    auto put16 = [](std::ofstream& out, uint16_t value) { out.write(reinterpret_cast<const char*>(&value), 2); };
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // integer PCM
    put16(out, 2);
    put32(out, audioOutputRate);
    put32(out, audioOutputRate * bytesPerFrame);
    put16(out, bytesPerFrame);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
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

// Waits, a minute at most, until the capture holds a sound: an output's first
// buffer may be mixed before anything starts playing.
inline void waitForSound(const std::string& capturePath)
{
    for (int waited = 0; silent(readCapture(capturePath)) && waited < 60000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Number of samples of reference, from its first sound on, that the capture
// does not reproduce exactly from its own first sound on.
inline size_t mismatchesFromOnset(const Samples& capture, const Samples& reference)
{
    size_t captureStart = firstSound(capture);
    size_t referenceStart = firstSound(reference);
    size_t count = reference.size() - referenceStart;
    if (captureStart + count > capture.size())
        return count;
    size_t mismatches = 0;
    for (size_t index = 0; index < count; ++index)
        mismatches += capture[captureStart + index] != reference[referenceStart + index];
    return mismatches;
}

}  // namespace audiotest
