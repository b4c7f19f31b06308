#pragma once
// Our own small PNG texture loader on libpng: reads a PNG file into a new
// OpenGL texture object.

#include <GL/gl.h>

// The mipmap argument: build and upload the whole chain down to 1 x 1.
constexpr int pngBuildMipmaps = -1;
// The transparency argument: keep the image's own alpha channel, if it has one.
constexpr int pngKeepAlpha = -2;

struct PngInfo {
    unsigned width;   // of the file, in pixels
    unsigned height;
    unsigned depth;   // bits per pixel of the file
    bool alpha;       // the file carries alpha (an alpha channel or tRNS)
};

// Creates a texture from the PNG at path and returns its id, or 0 when the file
// cannot be read as a PNG image (nothing is then left allocated). info may be
// null. wrap applies to both directions; minFilter and magFilter as given.
GLuint pngBind(const char* path, int mipmap, int transparency, PngInfo* info,
               int wrap, int minFilter, int magFilter);
