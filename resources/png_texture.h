#pragma once
// Our own small PNG texture loader on libpng: reads a PNG file into a new
// OpenGL texture object.

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <vector>

// The mipmap argument: build and upload the whole chain down to 1 x 1, each
// level the 2 x 2 average of the one above. Any other value uploads only the
// full-size level.
constexpr int pngBuildMipmaps = -1;
// The transparency argument: keep the image's own alpha (an alpha channel or
// tRNS), making an RGBA texture. Any other value makes every texture opaque RGB.
constexpr int pngKeepAlpha = -2;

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

// The half of pngBind that touches no GL state: decodes the PNG read from
// file (from its current position; the caller keeps and closes it) and makes
// every level to upload, resampled to power-of-two sides no larger than
// maxSide, down to 1 x 1 when mipmaps is set. False, with nothing printed,
// when the bytes are not a readable PNG image or would not fit in memory;
// info and levels are then unspecified.
bool pngDecodeLevels(std::FILE* file, bool mipmaps, unsigned maxSide,
                     std::vector<PngLevel>& levels, PngInfo& info);

// pngDecodeLevels on the file at path; also false when it cannot be opened.
bool pngDecodeFile(const char* path, bool mipmaps, unsigned maxSide,
                   std::vector<PngLevel>& levels, PngInfo& info);

// Creates a texture from the PNG at path and returns its id, or 0 when the file
// cannot be read as a PNG image (nothing is then left allocated, nothing is
// printed). Needs a current GL context. Every grey, palette and colour type at
// every bit depth is read; sides that are not powers of two are resampled up
// to the next power of two (down to GL_MAX_TEXTURE_SIZE where larger). The
// image's top row lies at t = 0. When the environment variable VIEWING_GAMMA
// is set, colours are corrected from the file's gamma (gAMA, else 1/2.2) to
// that display gamma. info, which may be null, is filled only on success.
// wrap applies to both directions; minFilter and magFilter as given. On
// success the new texture is left bound to GL_TEXTURE_2D.
GLuint pngBind(const char* path, int mipmap, int transparency, PngInfo* info,
               int wrap, int minFilter, int magFilter);
