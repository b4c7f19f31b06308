#pragma once
// The bytes of one data file pushed through a loader as the game would push
// the file itself, with the loader's promises checked on what comes out.
// Shared by the libFuzzer targets and by the regression test that replays
// what they once found; a broken promise aborts, so both report it.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include "resources/bitmap_font.h"
#include "resources/png_texture.h"
#include "sound/audio_output.h"
#include "sound/sound_decoder.h"

namespace loader_inputs {

// Texture limits: the largest side of any image the game ships (a screen's
// 1024), and a small one so that shrinking, which only a GL smaller than the
// image would need, runs on every input too.
constexpr unsigned gameTextureSide = 1024;  // texels
constexpr unsigned smallTextureSide = 16;   // texels
// The game's font size, and FreeType's 26.6 fixed point and resolution as
// the font's initialisation sets them.
constexpr FT_F26Dot6 fontPoints = 48 * 64;
constexpr FT_UInt fontDpi = 96;

inline void require(bool promise)
{
    if (!promise)
        std::abort();
}

inline bool isPowerOfTwo(unsigned side) { return side != 0 && (side & (side - 1)) == 0; }

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Every level a power of two no larger than the limit, each half the one
// before down to 1 x 1, and exactly four bytes a texel.
inline void checkLevels(const std::vector<PngLevel>& levels, bool mipmaps, unsigned maxSide)
{
    require(!levels.empty());
    const PngLevel& top = levels.front();
    require(isPowerOfTwo(top.width) && top.width <= maxSide);
    require(isPowerOfTwo(top.height) && top.height <= maxSide);
    for (size_t i = 0; i < levels.size(); ++i) {
        const PngLevel& level = levels[i];
        require(level.rgba.size() == size_t(level.width) * level.height * 4);
        if (i == 0)
            continue;
        require(level.width == std::max(1u, levels[i - 1].width / 2));
        require(level.height == std::max(1u, levels[i - 1].height / 2));
    }
    const PngLevel& last = levels.back();
    require(!mipmaps || (last.width == 1 && last.height == 1));
    require(mipmaps || levels.size() == 1);
}

// Whether the bytes decoded as a PNG image.
inline bool decodePngBytes(const uint8_t* data, size_t size, bool mipmaps, unsigned maxSide)
{
    if (size == 0)
        return false;
    std::unique_ptr<std::FILE, FileClose> file(
        fmemopen(const_cast<uint8_t*>(data), size, "rb"));
    require(file != nullptr);
    std::vector<PngLevel> levels;
    PngInfo info{};
    if (!pngDecodeLevels(file.get(), mipmaps, maxSide, levels, info))
        return false;
    require(info.width > 0 && info.height > 0);
    checkLevels(levels, mipmaps, maxSide);
    return true;
}

// As the sprites load it (with every mipmap), then as a screen would load on
// a small GL. Whether it decoded.
inline bool decodePngBothWays(const uint8_t* data, size_t size)
{
    bool decoded = decodePngBytes(data, size, true, gameTextureSide);
    require(decodePngBytes(data, size, false, smallTextureSide) == decoded);
    return decoded;
}

// The bytes with every complete chunk's CRC made right. libpng refuses a
// header or palette whose CRC is wrong, so a mutated size, colour type or bit
// depth would otherwise never get past the first chunk.
inline std::string withChunkCrcsFixed(const uint8_t* data, size_t size)
{
    constexpr size_t signatureBytes = 8;
    constexpr size_t lengthBytes = 4;
    constexpr size_t typeBytes = 4;
    constexpr size_t crcBytes = 4;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t at = signatureBytes;
    while (at + lengthBytes + typeBytes <= bytes.size()) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
        size_t length = size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3];
        size_t crcAt = at + lengthBytes + typeBytes + length;
        if (length > bytes.size() || crcAt + crcBytes > bytes.size())
            break;
        uLong crc = crc32(0, p + lengthBytes, uInt(typeBytes + length));
        for (size_t i = 0; i < crcBytes; ++i)
            bytes[crcAt + i] = static_cast<char>(crc >> (8 * (crcBytes - 1 - i)));
        at = crcAt + crcBytes;
    }
    return bytes;
}

// The bytes as they come, as the game reads a damaged file; then, when that
// changes them, with their CRCs made right so the damage reaches the decoder.
inline void decodePngFuzzInput(const uint8_t* data, size_t size)
{
    decodePngBothWays(data, size);
    std::string fixed = withChunkCrcsFixed(data, size);
    if (fixed.compare(0, fixed.size(), reinterpret_cast<const char*>(data), size) == 0)
        return;
    decodePngBothWays(reinterpret_cast<const uint8_t*>(fixed.data()), fixed.size());
}

inline void checkGlyph(const GlyphImage& glyph)
{
    require(glyph.sideW == glyphTextureSide(glyph.width));
    require(glyph.sideH == glyphTextureSide(glyph.rows));
    require(glyph.texels.size() == size_t(glyph.sideW) * glyph.sideH * 2);
}

struct LibraryRelease {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceRelease {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// How many of the 128 glyphs the bytes gave, as a font file, before the
// first that FreeType could not load; -1 when they do not open as a face.
// A code whose glyph index an earlier code already had is counted without
// rasterising that glyph again: it would come out the same, and in a small or
// damaged font most codes share the missing glyph, so rasterising each once
// spares most of every run.
inline int rasteriseFontBytes(const uint8_t* data, size_t size)
{
    FT_Library rawLibrary = nullptr;
    require(FT_Init_FreeType(&rawLibrary) == 0);
    std::unique_ptr<FT_LibraryRec_, LibraryRelease> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Memory_Face(library.get(), data, FT_Long(size), 0, &rawFace) != 0)
        return -1;
    std::unique_ptr<FT_FaceRec_, FaceRelease> face(rawFace);
    FT_Set_Char_Size(face.get(), fontPoints, fontPoints, fontDpi, fontDpi);
    int built = 0;
    std::set<FT_UInt> rasterised;
    try {
        for (uint32_t code = 0; code < glyphCount; ++code, ++built)
            if (rasterised.insert(FT_Get_Char_Index(face.get(), code)).second)
                checkGlyph(rasteriseGlyph(face.get(), code));
    } catch (const std::runtime_error&) {
        // The font's initialisation stops at the first glyph FreeType refuses.
    }
    return built;
}

// A file in memory that each sound input is written to, as the decoder reads
// the game's sounds from a path: /proc/self/fd/ names it.
struct SoundInputFile {
    int descriptor = memfd_create("orbivane-sound-input", 0);
    std::string path = "/proc/self/fd/" + std::to_string(descriptor);

    SoundInputFile(const SoundInputFile&) = delete;
    SoundInputFile& operator=(const SoundInputFile&) = delete;
    SoundInputFile() { require(descriptor >= 0); }
    ~SoundInputFile() { close(descriptor); }
};

// The bytes as a sound file the game reads: whole stereo frames, or nothing.
// How many samples they decoded to.
inline size_t decodeSoundBytes(const uint8_t* data, size_t size)
{
    static SoundInputFile input;
    require(ftruncate(input.descriptor, 0) == 0);
    require(pwrite(input.descriptor, data, size, 0) == ssize_t(size));
    std::vector<int16_t> decoded = decodeSoundFile(input.path.c_str());
    require(decoded.size() % audioOutputChannels == 0);
    return decoded.size();
}

}  // namespace loader_inputs
