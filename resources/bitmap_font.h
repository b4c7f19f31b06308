#pragma once
// The bitmap font: the 128 ASCII codes of a TrueType file rasterised once at
// start-up, each into a texture and a display list that draws the glyph on
// the baseline and then moves the pen on by its advance.

#include <cstdint>
#include <vector>

// FreeType's FT_Face is a pointer to this record; declared here so that only
// the font's own source sees the FreeType headers.
struct FT_FaceRec_;

constexpr uint32_t glyphCount = 128;     // character codes 0 to 127
constexpr uint32_t maxTextLength = 255;  // characters; a longer text is cut

// Side of a glyph texture, texels: the smallest power of two not below the
// glyph bitmap's side in pixels, and 1 for a side of 0 or 1.
uint32_t glyphTextureSide(uint32_t bitmapPixels);

// One glyph rasterised and laid out for its texture, made without GL.
struct GlyphImage {
    uint32_t width = 0;   // of the glyph bitmap, pixels
    uint32_t rows = 0;
    int32_t left = 0;     // pixels from the pen to the bitmap's left column
    int32_t top = 0;      // pixels from the baseline up to the bitmap's top row
    int64_t advance = 0;  // whole pixels the pen moves on, rounded down
    uint32_t sideW = 1;   // texture sides, texels (glyphTextureSide of width, rows)
    uint32_t sideH = 1;
    std::vector<unsigned char> texels;  // sideW x sideH x 2 bytes, luminance then alpha
};

// Loads and renders code from the face at its current size. Throws
// std::runtime_error when FreeType cannot load or copy the glyph.
GlyphImage rasteriseGlyph(FT_FaceRec_* face, uint32_t code);

struct BitmapFont {
    float height = 0.0f;            // the size given to init, points; base of the line spacing
    std::vector<uint32_t> textures; // glyphCount ids; the texture of code c is textures[c]
    uint32_t listBase = 0;          // the list of code c is listBase + c

    // Created on first use, empty; emptied again by release.
    static BitmapFont& instance();

    // Needs the GL context. Throws std::runtime_error when FreeType cannot
    // start, open the file, or load or copy a glyph.
    void init(const char* path, uint32_t height);
    // Deletes the glyphs' textures and lists; needs the GL context.
    void release();

    // printf-style; draws the result literally at the origin of the current
    // modelview matrix, in the current colour, one font unit per glyph pixel.
    // Each further line starts lineHeight eye units below the one before.
    void print(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // Makes the texture and the list of one character code; used by init.
    void buildGlyph(FT_FaceRec_* face, uint32_t code);
};
