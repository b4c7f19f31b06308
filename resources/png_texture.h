#pragma once
// Our own small PNG texture loader: uploads a decoded PNG (png_decode.h)
// into a new OpenGL texture object.

#include <GL/gl.h>

#include "resources/png_decode.h"

// The mipmap argument: build and upload the whole chain down to 1 x 1, each
// level the 2 x 2 average of the one above. Any other value uploads only the
// full-size level.
constexpr int pngBuildMipmaps = -1;
// The transparency argument: keep the image's own alpha (an alpha channel or
// tRNS), making an RGBA texture. Any other value makes every texture opaque RGB.
constexpr int pngKeepAlpha = -2;

// Creates a texture from the PNG at path and returns its id, or 0 when the file
// cannot be read as a PNG image (nothing is then left allocated, nothing is
// printed). Needs a current GL context. Every grey, palette and colour type at
// every bit depth is read; sides that are not powers of two are resampled up
// to the next power of two (down to GL_MAX_TEXTURE_SIZE where larger). The
// image's top row lies at t = 0. info, which may be null, is filled only on
// success. wrap applies to both directions; minFilter and magFilter as given.
// On success the new texture is left bound to GL_TEXTURE_2D.
GLuint pngBind(const char* path, int mipmap, int transparency, PngInfo* info,
               int wrap, int minFilter, int magFilter);

// pngBind with the file at path decoded already, as a decode made before
// the GL context exists must be: with the whole mipmap chain and no limit on
// its size. The file is read again only when the decode is larger than the
// GL takes; the texture is then the one pngBind makes.
GLuint pngBindDecoded(const char* path, PngImage decoded, int mipmap, int transparency,
                      PngInfo* info, int wrap, int minFilter, int magFilter);
