#pragma once
// Our own small PNG decoder on libpng: reads a PNG file into the levels of a
// texture (8-bit RGBA, power-of-two sides, optionally the whole mipmap
// chain), without touching any GL state, so it can run on any thread.

#include <cstdint>
#include <cstdio>
#include <vector>

// Larger images are refused before anything is allocated: 64 Mpixel is
// 256 MB as RGBA, far beyond any picture the game ships, so a header that
// claims more belongs to a damaged or hostile file.
constexpr uint64_t pngMaxImagePixels = 64ull * 1024 * 1024;  // pixels

struct PngInfo {
    unsigned width;   // of the file, in pixels
    unsigned height;
    unsigned depth;   // bits per pixel of the file (bit depth x channels)
    bool alpha;       // the file carries alpha (an alpha channel or tRNS)
};

// One level of a texture as it is uploaded: 8-bit RGBA, rows top first.
struct PngLevel {
    unsigned width = 0;  // texels
    unsigned height = 0;
    std::vector<unsigned char> rgba;  // 4 bytes per texel
};

// A whole decode: what the file is, and the levels made from it.
struct PngImage {
    PngInfo info{};
    std::vector<PngLevel> levels;  // the full-size level first, then each half of the one before
};

// Decodes the PNG read from file (from its current position; the caller
// keeps and closes it) and makes every level to upload, resampled to
// power-of-two sides no larger than maxSide, down to 1 x 1 when mipmaps is
// set. The top row of the picture comes first. When the environment
// variable VIEWING_GAMMA is set, colours are corrected from the file's gamma
// (gAMA, else 1/2.2) to that display gamma. False, with nothing printed, when
// the bytes are not a readable PNG image or would not fit in memory; info and
// levels are then unspecified.
bool pngDecodeLevels(std::FILE* file, bool mipmaps, unsigned maxSide,
                     std::vector<PngLevel>& levels, PngInfo& info);

// pngDecodeLevels on the file at path; also false when it cannot be opened.
bool pngDecodeFile(const char* path, bool mipmaps, unsigned maxSide,
                   std::vector<PngLevel>& levels, PngInfo& info);
