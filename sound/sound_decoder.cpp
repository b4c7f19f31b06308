/*
 * Opens a file through a handle that closes itself, turns away unsuitable formats, then reads
 * chunk by chunk, widening each to stereo at the end of a growing vector.
 */
#include "sound/sound_decoder.h"

#include <sndfile.h>

#include "sound/audio_output.h"

namespace {

// Read at a time, so a header that claims more frames than the file holds
// never makes the decoder reserve room for them.
constexpr sf_count_t framesPerRead = 16384;

struct SoundFile {
    SF_INFO info{};
    // Stays declared after info: members initialize in declaration order, so the zeroing of info
    // would otherwise wipe what sf_open wrote there.
    SNDFILE* file;

    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    explicit SoundFile(const char* path) : file(sf_open(path, SFM_READ, &info)) {}
    ~SoundFile()
    {
        if (file)
            sf_close(file);
    }
};

bool playableAsIs(const SF_INFO& info)
{
    return info.samplerate == audioOutputRate && (info.channels == 1 || info.channels == audioOutputChannels);
}

void appendAsStereo(std::vector<int16_t>& decoded, const std::vector<int16_t>& read, sf_count_t frames,
                    int channels)
{
    // Stereo frame 3 takes samples 6 and 7; mono frame 3 takes sample 3 twice.
    for (sf_count_t frame = 0; frame < frames; ++frame)
        for (int32_t channel = 0; channel < audioOutputChannels; ++channel)
            decoded.push_back(read[size_t(frame * channels + (channels == 1 ? 0 : channel))]);
}

}  // namespace

std::vector<int16_t> decodeSoundFile(const char* path)
{
    SoundFile sound(path);
    if (!sound.file || !playableAsIs(sound.info))
        return {};
    std::vector<int16_t> decoded;
    std::vector<int16_t> read(size_t(framesPerRead * sound.info.channels));
    for (;;) {
        // Counts frames, not samples; after a short last read the buffer's tail still holds older
        // samples, so only this many frames are appended.
        sf_count_t frames = sf_readf_short(sound.file, read.data(), framesPerRead);
        if (frames <= 0)
            break;
        appendAsStereo(decoded, read, frames, sound.info.channels);
    }
    return decoded;
}
