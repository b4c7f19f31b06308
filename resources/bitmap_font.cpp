#include "resources/bitmap_font.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr FT_F26Dot6 fixedPointOne = 64;  // 26.6 fixed point: 64 is one point
constexpr FT_UInt fontDpi = 96;           // horizontal and vertical resolution
constexpr int fractionBits = 6;  // advances and outlines are 26.6 fixed point, 64ths of a pixel

// The float nearest to 1 / 0.63. The line spacing is a single-precision
// product with it, so it stays a float: 76.190475 eye units at size 48.
constexpr float lineSpacingFactor = 1.5873016f;

constexpr unsigned char firstCodeWithoutGlyph = 128;

constexpr unsigned fullCoverageLevels = 256;  // grey levels of 8-bit coverage
constexpr int packedRowAlignment = 1;         // bytes: rows exactly width bytes apart

// The largest glyph bitmap side taken from a font: four ems at the game's 64
// pixels per em, where the real font's largest glyph is 66 x 65. A damaged
// font can scale an outline to thousands of pixels a side, each glyph then
// costing megabytes of texture (every code of one such file mapped to a
// 1905 x 2928 glyph and held the start for 25 s); it fails like any glyph
// FreeType cannot load.
constexpr FT_Pos maxGlyphSide = 256;  // pixels

constexpr GLbitfield printAttributes = GL_LIST_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT;

struct LibraryRelease {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceRelease {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct GlyphRelease {
    void operator()(FT_GlyphRec_* glyph) const { FT_Done_Glyph(glyph); }
};
// Every FreeType object is released on every path, the error paths included;
// init holds the face after the library, so the face is released first.
using LibraryHandle = std::unique_ptr<FT_LibraryRec_, LibraryRelease>;
using FaceHandle = std::unique_ptr<FT_FaceRec_, FaceRelease>;
using GlyphHandle = std::unique_ptr<FT_GlyphRec_, GlyphRelease>;

// Texel rows of a glyph are 2 x W bytes: for W = 1 that is no multiple of
// the 4-byte row alignment GL assumes by default. Restored on every path.
struct PackedTexelRows {
    PackedTexelRows()
    {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~PackedTexelRows() { glPopClientAttrib(); }
    PackedTexelRows(const PackedTexelRows&) = delete;
    PackedTexelRows& operator=(const PackedTexelRows&) = delete;
};

LibraryHandle openLibrary()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("FT_Init_FreeType failed");
    return LibraryHandle(library);
}

FaceHandle openFace(FT_Library library, const char* path)
{
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, 0, &face) != 0)
        throw std::runtime_error("FT_New_Face failed (there is probably a problem with your font file)");
    return FaceHandle(face);
}

// Whole pixels from 26.6 fixed point; the shift keeps the sign.
FT_Pos pixelFloor(FT_Pos position) { return position >> fractionBits; }
FT_Pos pixelCeiling(FT_Pos position) { return (position + (1 << fractionBits) - 1) >> fractionBits; }

// Pixels a side of the bitmap a loaded glyph renders to, known before it is
// rendered: an outline covers every pixel its control box touches.
FT_Pos slotBitmapSide(FT_GlyphSlot slot)
{
    if (slot->format == FT_GLYPH_FORMAT_BITMAP)
        return std::max(slot->bitmap.width, slot->bitmap.rows);
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return 0;
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    FT_Pos width = pixelCeiling(box.xMax) - pixelFloor(box.xMin);
    FT_Pos height = pixelCeiling(box.yMax) - pixelFloor(box.yMin);
    return std::max(width, height);
}

// The glyph of code in the face's slot, as a standalone copy rendered to an
// anti-aliased bitmap.
GlyphHandle renderGlyph(FT_Face face, uint32_t code)
{
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT) != 0 ||
        slotBitmapSide(face->glyph) > maxGlyphSide)
        throw std::runtime_error("FT_Load_Glyph failed");
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0)
        throw std::runtime_error("FT_Get_Glyph failed");
    // Replaces the copy by its bitmap, or leaves the copy in place on failure;
    // either way `glyph` is then the one glyph to release.
    FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1);
    return GlyphHandle(glyph);
}

// FreeType's renderer gives 8-bit coverage in rows width bytes apart. A
// font's own embedded bitmaps (a bitmap-only font, or strikes inside a
// TrueType file) come as the font stores them: 1, 2 or 4 bits a pixel,
// colour, or padded rows. Those are converted to the renderer's layout, with
// their grey levels spread over 0 to 255; one FreeType cannot convert gives
// an empty glyph.
struct CoverageBitmap {
    FT_Library library;
    FT_Bitmap converted;
    FT_Bitmap bitmap{};  // packed 8-bit coverage, rows from the top

    CoverageBitmap(FT_Library owner, const FT_Bitmap& source) : library(owner)
    {
        FT_Bitmap_Init(&converted);
        // A damaged bitmap font can give a glyph its size but no pixels
        // (a bounding box with no bitmap lines); that glyph is empty.
        if (source.buffer == nullptr)
            return;
        if (isPackedCoverage(source)) {
            bitmap = source;
            return;
        }
        if (FT_Bitmap_Convert(library, &source, &converted, packedRowAlignment) != 0)
            return;
        spreadGreyLevels();
        bitmap = converted;
    }
    ~CoverageBitmap() { FT_Bitmap_Done(library, &converted); }
    CoverageBitmap(const CoverageBitmap&) = delete;
    CoverageBitmap& operator=(const CoverageBitmap&) = delete;

private:
    // An empty bitmap has no rows to read, whatever its layout.
    static bool isPackedCoverage(const FT_Bitmap& source)
    {
        if (source.rows == 0 || source.width == 0)
            return true;
        return source.pixel_mode == FT_PIXEL_MODE_GRAY && source.num_grays == fullCoverageLevels &&
               source.pitch == static_cast<int>(source.width);
    }

    void spreadGreyLevels()
    {
        unsigned levels = converted.num_grays;
        if (levels < 2 || levels == fullCoverageLevels)
            return;
        size_t bytes = static_cast<size_t>(converted.rows) * converted.width;
        for (size_t i = 0; i < bytes; ++i)
            converted.buffer[i] = static_cast<unsigned char>(converted.buffer[i] * 255u / (levels - 1));
    }
};

// Two bytes per texel, luminance then alpha, both the coverage; rows from the
// bitmap's top; zero outside the bitmap.
std::vector<unsigned char> glyphTexels(const FT_Bitmap& bitmap, uint32_t sideW, uint32_t sideH)
{
    std::vector<unsigned char> texels(2 * static_cast<size_t>(sideW) * sideH, 0);
    for (uint32_t j = 0; j < bitmap.rows; ++j) {
        for (uint32_t i = 0; i < bitmap.width; ++i) {
            unsigned char coverage = bitmap.buffer[j * bitmap.width + i];
            size_t texel = 2 * (static_cast<size_t>(j) * sideW + i);
            texels[texel] = coverage;
            texels[texel + 1] = coverage;
        }
    }
    return texels;
}

void drawGlyphQuad(const GlyphImage& glyph)
{
    auto width = static_cast<float>(glyph.width);
    auto rows = static_cast<float>(glyph.rows);
    // Only the part of the texture that holds the bitmap is mapped.
    auto s = static_cast<float>(static_cast<double>(glyph.width) / glyph.sideW);
    auto t = static_cast<float>(static_cast<double>(glyph.rows) / glyph.sideH);
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0);
    glVertex2f(0, rows);
    glTexCoord2d(0, t);
    glVertex2f(0, 0);
    glTexCoord2d(s, t);
    glVertex2f(width, 0);
    glTexCoord2d(s, 0);
    glVertex2f(width, rows);
    glEnd();
}

// Every newline ends a line; what follows the last one is always a line, even
// when empty. Codes from 128 on are dropped: the font has no list for them,
// and glCallLists would otherwise call whatever list sits at listBase + code,
// which may be a sprite. Dropped rather than mapped to a code with an empty
// glyph because no ASCII code is sure to be empty in every font (code 0 is
// usually the missing-glyph box).
std::vector<std::string> splitLines(const char* text)
{
    std::vector<std::string> lines(1);
    for (const char* c = text; *c != '\0'; ++c) {
        auto code = static_cast<unsigned char>(*c);
        if (code == '\n')
            lines.emplace_back();
        else if (code < firstCodeWithoutGlyph)
            lines.back().push_back(*c);
    }
    return lines;
}

}  // namespace

uint32_t glyphTextureSide(uint32_t bitmapPixels)
{
    uint32_t side = 1;
    if (bitmapPixels < 2)
        return side;
    while (side < bitmapPixels)
        side *= 2;
    return side;
}

BitmapFont& BitmapFont::instance()
{
    static BitmapFont font;
    return font;
}

void BitmapFont::init(const char* path, uint32_t size)
{
    textures.assign(glyphCount, 0);
    height = static_cast<float>(size);
    LibraryHandle library = openLibrary();
    FaceHandle face = openFace(library.get(), path);
    FT_F26Dot6 charSize = static_cast<FT_F26Dot6>(size) * fixedPointOne;
    FT_Set_Char_Size(face.get(), charSize, charSize, fontDpi, fontDpi);
    listBase = glGenLists(glyphCount);
    glGenTextures(glyphCount, textures.data());
    PackedTexelRows packedRows;
    for (uint32_t code = 0; code < glyphCount; ++code)
        buildGlyph(face.get(), code);
}

void BitmapFont::release()
{
    if (listBase != 0)
        glDeleteLists(listBase, static_cast<GLsizei>(textures.size()));
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    textures.clear();
    listBase = 0;
    height = 0.0f;
}

GlyphImage rasteriseGlyph(FT_FaceRec_* face, uint32_t code)
{
    GlyphHandle glyph = renderGlyph(face, code);
    // A copy that could not be rendered keeps its outline; it is drawn as an
    // empty glyph that still advances, never read as a bitmap.
    FT_Bitmap empty{};
    bool isBitmap = glyph->format == FT_GLYPH_FORMAT_BITMAP;
    auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph.get());
    CoverageBitmap coverage(face->glyph->library, isBitmap ? bitmapGlyph->bitmap : empty);
    const FT_Bitmap& bitmap = coverage.bitmap;
    assert((bitmap.rows < 2 || bitmap.pitch == static_cast<int>(bitmap.width))
           && "glyph bitmap rows must be packed width bytes apart");

    GlyphImage image;
    image.width = bitmap.width;
    image.rows = bitmap.rows;
    image.left = isBitmap ? bitmapGlyph->left : 0;
    image.top = isBitmap ? bitmapGlyph->top : 0;
    // Whole pixels, rounded down; the shift keeps the sign.
    image.advance = face->glyph->advance.x >> fractionBits;
    image.sideW = glyphTextureSide(bitmap.width);
    image.sideH = glyphTextureSide(bitmap.rows);
    image.texels = glyphTexels(bitmap, image.sideW, image.sideH);
    return image;
}

void BitmapFont::buildGlyph(FT_FaceRec_* face, uint32_t code)
{
    GlyphImage glyph = rasteriseGlyph(face, code);
    glBindTexture(GL_TEXTURE_2D, textures[code]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, glyph.sideW, glyph.sideH, 0, GL_LUMINANCE_ALPHA,
                 GL_UNSIGNED_BYTE, glyph.texels.data());

    glNewList(listBase + code, GL_COMPILE);
    glBindTexture(GL_TEXTURE_2D, textures[code]);
    glPushMatrix();
    glTranslatef(static_cast<float>(glyph.left), 0, 0);
    // The quad stands on its lower edge, rows - top below the baseline, so
    // descenders hang below it.
    glTranslatef(0, static_cast<float>(glyph.top - static_cast<int>(glyph.rows)), 0);
    drawGlyphQuad(glyph);
    glPopMatrix();
    glTranslatef(static_cast<float>(glyph.advance), 0, 0);
    glEndList();
}

void BitmapFont::print(const char* format, ...) const
{
    char text[maxTextLength + 1] = "";
    if (format != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        // vsnprintf cuts a longer result at maxTextLength characters.
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
    }
    float lineHeight = height * lineSpacingFactor;
    std::vector<std::string> lines = splitLines(text);

    glPushAttrib(printAttributes);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glListBase(listBase);
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The offset goes before the caller's matrix, in eye coordinates, so
        // a caller's scale does not shrink the line spacing.
        auto offset = static_cast<float>(-(static_cast<double>(i) * lineHeight));
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(0, offset, 0);
        glMultMatrixf(modelview);
        glCallLists(static_cast<GLsizei>(lines[i].size()), GL_UNSIGNED_BYTE, lines[i].data());
        glPopMatrix();
    }
    glPopAttrib();
}
