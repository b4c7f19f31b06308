// The bitmap font with the game's real font file and a real GL context: glyph
// textures and lists checked against FreeType's own rendering, print checked
// by what it leaves in the GL state and what it puts on screen.

#include "resources/bitmap_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/camera.h"
#include "tests/gl_fixture.h"

namespace {

constexpr uint32_t fontSize = 48;
constexpr float expectedLineHeight = 76.190475f;  // 48 x 1.5873016 in single precision

std::string fontPath() { return sourcePath("fonts/BEWARE__.TTF"); }

// What FreeType itself makes of one character at the game's size: the
// reference the font's textures and lists are checked against.
struct ReferenceGlyph {
    uint32_t width = 0;
    uint32_t rows = 0;
    int left = 0;      // pixels from the pen to the bitmap's left column
    int top = 0;       // pixels from the baseline up to the bitmap's top row
    long advance = 0;  // whole pixels
    std::vector<unsigned char> coverage;
};

ReferenceGlyph referenceGlyph(uint32_t code, uint32_t size = fontSize)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, fontPath().c_str(), 0, &face), 0);
    FT_Set_Char_Size(face, size * 64, size * 64, 96, 96);
    EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    ReferenceGlyph glyph;
    glyph.width = bitmap.width;
    glyph.rows = bitmap.rows;
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    glyph.advance = face->glyph->advance.x / 64;
    glyph.coverage.assign(bitmap.buffer, bitmap.buffer + bitmap.width * bitmap.rows);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return glyph;
}

std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t bigEndian32(const std::vector<unsigned char>& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8)
           | bytes[at + 3];
}

// The real font with every byte of its glyph outlines overwritten: FreeType
// still opens it, but cannot load a glyph from it.
std::vector<unsigned char> fontWithGarbledOutlines()
{
    std::vector<unsigned char> font = readFile(fontPath());
    size_t tableCount = (size_t(font[4]) << 8) | font[5];
    for (size_t i = 0; i < tableCount; ++i) {
        size_t record = 12 + 16 * i;
        if (std::string(font.begin() + record, font.begin() + record + 4) != "glyf")
            continue;
        uint32_t offset = bigEndian32(font, record + 8);
        uint32_t length = bigEndian32(font, record + 12);
        std::fill(font.begin() + offset, font.begin() + offset + length, 0x7f);
    }
    return font;
}

std::string initError(const std::string& path)
{
    BitmapFont font;
    try {
        font.init(path.c_str(), fontSize);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

// The GL state print promises to leave alone, with a matrix of each stack.
struct GlSnapshot {
    std::array<float, 16> modelview{};
    std::array<float, 16> projection{};
    int modelviewDepth = 0;
    int projectionDepth = 0;
    int matrixMode = 0;
    std::vector<float> colour;
    int listBase = 0;
    std::vector<bool> enables;

    bool operator==(const GlSnapshot& other) const
    {
        return modelview == other.modelview && projection == other.projection
               && modelviewDepth == other.modelviewDepth && projectionDepth == other.projectionDepth
               && matrixMode == other.matrixMode && colour == other.colour && listBase == other.listBase
               && enables == other.enables;
    }
};

GlSnapshot snapshot()
{
    GlSnapshot state;
    glGetFloatv(GL_MODELVIEW_MATRIX, state.modelview.data());
    glGetFloatv(GL_PROJECTION_MATRIX, state.projection.data());
    state.modelviewDepth = glInteger(GL_MODELVIEW_STACK_DEPTH);
    state.projectionDepth = glInteger(GL_PROJECTION_STACK_DEPTH);
    state.matrixMode = glInteger(GL_MATRIX_MODE);
    state.colour = glColor();
    state.listBase = glInteger(GL_LIST_BASE);
    for (GLenum capability : {GL_LIGHTING, GL_TEXTURE_2D, GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_ALPHA_TEST})
        state.enables.push_back(glEnabled(capability));
    return state;
}

// Pixel coordinates on a black screen; white text.
void setPixelView()
{
    glViewport(0, 0, windowWidth, windowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, windowWidth, 0, windowHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glListBase(0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1);
}

// The whole window after drawing on a cleared screen at a pixel position.
std::vector<unsigned char> render(float x, float y, float scale, const std::function<void()>& draw)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glTranslatef(x, y, 0);
    glScalef(scale, scale, 1);
    draw();
    glPopMatrix();
    glFinish();
    return readPixels(0, 0, windowWidth, windowHeight);
}

bool inked(const std::vector<unsigned char>& pixels, int x, int y)
{
    return pixels[(static_cast<size_t>(y) * windowWidth + x) * 4] > 127;
}

int inkCount(const std::vector<unsigned char>& pixels)
{
    int count = 0;
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x)
            count += inked(pixels, x, y);
    return count;
}

struct InkBox {
    int left = windowWidth;
    int bottom = windowHeight;
    int right = -1;
    int top = -1;
};

InkBox inkBox(const std::vector<unsigned char>& pixels)
{
    InkBox box;
    for (int y = 0; y < windowHeight; ++y) {
        for (int x = 0; x < windowWidth; ++x) {
            if (!inked(pixels, x, y))
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.bottom = std::min(box.bottom, y);
            box.top = std::max(box.top, y);
        }
    }
    return box;
}

// Rows (bottom first) that hold ink anywhere.
std::vector<int> inkedRows(const std::vector<unsigned char>& pixels)
{
    std::vector<int> rows;
    for (int y = 0; y < windowHeight; ++y) {
        for (int x = 0; x < windowWidth; ++x) {
            if (inked(pixels, x, y)) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

class BitmapFontTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        static bool initialised = false;
        if (!initialised) {
            BitmapFont::instance().init(fontPath().c_str(), fontSize);
            initialised = true;
        }
        setPixelView();
    }

    const BitmapFont& font = BitmapFont::instance();
};

struct SideCase {
    uint32_t bitmapPixels;
    uint32_t textureSide;
};

TEST(GlyphTextureSide, IsTheSmallestPowerOfTwoNotBelowTheBitmapSide)
{
    const SideCase cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16}, {64, 64}, {65, 128}};
    for (const SideCase& c : cases)
        EXPECT_EQ(glyphTextureSide(c.bitmapPixels), c.textureSide) << "bitmap side " << c.bitmapPixels;
    EXPECT_EQ(glyphTextureSide(5), 8u);  // a 5 x 9 bitmap gets an 8 x 16 texture
    EXPECT_EQ(glyphTextureSide(9), 16u);
}

TEST_F(BitmapFontTest, EveryGlyphTextureHasThePowerOfTwoSidesOfItsBitmap)
{
    ASSERT_EQ(font.textures.size(), glyphCount);
    int nonPowerOfTwoBitmaps = 0;
    for (uint32_t code = 0; code < glyphCount; ++code) {
        ReferenceGlyph glyph = referenceGlyph(code);
        glBindTexture(GL_TEXTURE_2D, font.textures[code]);
        GLint width = 0;
        GLint height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(uint32_t(width), glyphTextureSide(glyph.width)) << "code " << code;
        EXPECT_EQ(uint32_t(height), glyphTextureSide(glyph.rows)) << "code " << code;
        nonPowerOfTwoBitmaps += glyph.width != glyphTextureSide(glyph.width);
    }
    EXPECT_GT(nonPowerOfTwoBitmaps, 0) << "the font should exercise the rounding up";
}

// Texels of the glyph textures that differ from FreeType's coverage: both
// bytes of a texel equal to it, the top row first, zero outside the bitmap.
int texelMismatches(const BitmapFont& font, uint32_t size)
{
    int mismatches = 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (uint32_t code = 0; code < glyphCount; ++code) {
        ReferenceGlyph glyph = referenceGlyph(code, size);
        uint32_t sideW = glyphTextureSide(glyph.width);
        uint32_t sideH = glyphTextureSide(glyph.rows);
        std::vector<unsigned char> texels(4 * sideW * sideH);
        glBindTexture(GL_TEXTURE_2D, font.textures[code]);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        for (uint32_t j = 0; j < sideH; ++j) {
            for (uint32_t i = 0; i < sideW; ++i) {
                bool inside = i < glyph.width && j < glyph.rows;
                unsigned char expected = inside ? glyph.coverage[j * glyph.width + i] : 0;
                const unsigned char* texel = &texels[4 * (j * sideW + i)];
                mismatches += texel[0] != expected || texel[1] != expected || texel[2] != expected
                              || texel[3] != expected;
            }
        }
    }
    return mismatches;
}

TEST_F(BitmapFontTest, GlyphTexelsHoldTheCoverageTopRowFirstAndZeroOutsideTheBitmap)
{
    ASSERT_LT(referenceGlyph('g').width, glyphTextureSide(referenceGlyph('g').width));
    EXPECT_EQ(texelMismatches(font, fontSize), 0);
}

// At a tiny size glyphs are one or two pixels wide, so their texel rows are
// 2 or 4 bytes: the upload must not depend on the caller's row alignment,
// and must leave that alignment as it was.
TEST_F(BitmapFontTest, NarrowGlyphsUploadWhateverTheUnpackAlignment)
{
    const uint32_t tinySize = 4;
    int narrowGlyphs = 0;
    for (uint32_t code = 0; code < glyphCount; ++code) {
        ReferenceGlyph glyph = referenceGlyph(code, tinySize);
        narrowGlyphs += glyph.rows > 1 && glyphTextureSide(glyph.width) < 4;
    }
    ASSERT_GT(narrowGlyphs, 0) << "no glyph narrow enough to show the alignment";
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    BitmapFont tiny;
    tiny.init(fontPath().c_str(), tinySize);
    EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    EXPECT_EQ(texelMismatches(tiny, tinySize), 0);
    glDeleteLists(tiny.listBase, glyphCount);
    glDeleteTextures(glyphCount, tiny.textures.data());
}

TEST_F(BitmapFontTest, TheSpaceHasAZeroOneByOneTextureAndStillAdvances)
{
    ReferenceGlyph space = referenceGlyph(' ');
    ASSERT_EQ(space.width, 0u);
    ASSERT_GT(space.advance, 0);
    glBindTexture(GL_TEXTURE_2D, font.textures[' ']);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    std::array<unsigned char, 4> texel{9, 9, 9, 9};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    EXPECT_EQ(texel, (std::array<unsigned char, 4>{0, 0, 0, 0}));

    EXPECT_EQ(inkCount(render(100, 400, 1, [&] { font.print(" "); })), 0);
}

TEST_F(BitmapFontTest, EachGlyphListMovesThePenByTheWholePixelAdvance)
{
    for (char code : {' ', 'A', 'i', 'W', 'g'}) {
        glPushMatrix();
        glLoadIdentity();
        glCallList(font.listBase + code);
        std::array<float, 16> matrix{};
        glGetFloatv(GL_MODELVIEW_MATRIX, matrix.data());
        glPopMatrix();
        EXPECT_EQ(matrix[12], float(referenceGlyph(code).advance)) << "code " << code;
        EXPECT_EQ(matrix[13], 0.0f);
    }
}

// The glyph's bitmap lands where FreeType puts it relative to the pen on the
// baseline: a descender hangs below, a left bearing shifts it right.
TEST_F(BitmapFontTest, AGlyphStandsOnTheBaselineWithItsBearings)
{
    const int penX = 100;
    const int baseline = 400;
    for (char code : {'g', 'H', 'j'}) {
        SCOPED_TRACE(std::string(1, code));
        ReferenceGlyph glyph = referenceGlyph(code);
        InkBox box = inkBox(render(penX, baseline, 1, [&] { font.print("%c", code); }));
        int bitmapBottom = baseline + glyph.top - int(glyph.rows);
        EXPECT_NEAR(box.bottom, bitmapBottom, 1);
        EXPECT_NEAR(box.top, baseline + glyph.top - 1, 1);
        EXPECT_NEAR(box.left, penX + glyph.left, 1);
        EXPECT_NEAR(box.right, penX + glyph.left + int(glyph.width) - 1, 1);
    }
    EXPECT_LT(referenceGlyph('g').top, int(referenceGlyph('g').rows)) << "g should have a descender";
}

TEST_F(BitmapFontTest, PrintLeavesTheMatricesAndTheListedStateAsItFoundThem)
{
    const std::vector<std::pair<const char*, std::function<void()>>> prints = {
        {"null", [&] { font.print(nullptr); }},
        {"empty", [&] { font.print("%s", ""); }},
        {"multi-line", [&] { font.print("Game\nOver\n!"); }},
        {"trailing newline", [&] { font.print("Score\n"); }},
        {"per cent", [&] { font.print("%d%%", 100); }},
    };
    for (const auto& [name, print] : prints) {
        SCOPED_TRACE(name);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glOrtho(-3, 700, -5, 500, -2, 2);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslatef(40, 300, 0.5f);
        glRotatef(10, 0, 0, 1);
        glScalef(0.5f, 0.75f, 1);
        glMatrixMode(GL_PROJECTION);
        glColor4f(0.25f, 0.5f, 0.75f, 0.5f);
        glListBase(7);
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glEnable(GL_ALPHA_TEST);
        GlSnapshot before = snapshot();

        print();

        EXPECT_TRUE(snapshot() == before);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        int blendSource = glInteger(GL_BLEND_SRC);
        int blendDestination = glInteger(GL_BLEND_DST);
        EXPECT_EQ(blendSource, GL_SRC_ALPHA);
        EXPECT_EQ(blendDestination, GL_ONE_MINUS_SRC_ALPHA);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        setPixelView();
    }
}

TEST_F(BitmapFontTest, EmptyAndNullTextsDrawNothing)
{
    EXPECT_EQ(inkCount(render(100, 400, 1, [&] { font.print(nullptr); })), 0);
    EXPECT_EQ(inkCount(render(100, 400, 1, [&] { font.print("%s", ""); })), 0);
    EXPECT_EQ(inkCount(render(100, 400, 1, [&] { font.print("\n\n"); })), 0);
    EXPECT_GT(inkCount(render(100, 400, 1, [&] { font.print("H"); })), 0);
}

// The caller's scale of one half must not halve the spacing: the offset is
// applied in eye coordinates.
TEST_F(BitmapFontTest, TheSecondLineStandsLineHeightEyeUnitsBelowTheFirst)
{
    const float baseline = 600;
    std::vector<int> rows = inkedRows(render(200, baseline, 0.5f, [&] { font.print("H\nH"); }));
    ASSERT_FALSE(rows.empty());
    int secondLineBottom = rows.front();
    int firstLineBottom = secondLineBottom;
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i] != rows[i - 1] + 1) {
            firstLineBottom = rows[i];
            break;
        }
    }
    ASSERT_NE(firstLineBottom, secondLineBottom) << "two separate lines of ink";
    EXPECT_NEAR(firstLineBottom, baseline, 1.0);
    EXPECT_NEAR(firstLineBottom - secondLineBottom, expectedLineHeight, 1.0);
}

// Each line starts again at the caller's origin, only moved down.
TEST_F(BitmapFontTest, EachLineIsTheSameDrawingAsItsTextAloneMovedDownInEyeUnits)
{
    auto twoLines = render(200, 600, 1, [&] { font.print("A\nB"); });
    auto firstAlone = render(200, 600, 1, [&] { font.print("A"); });
    auto secondAlone = render(200, 600 - expectedLineHeight, 1, [&] { font.print("B"); });
    ASSERT_GT(inkCount(firstAlone), 0);
    ASSERT_GT(inkCount(secondAlone), 0);
    std::vector<unsigned char> overlaid(twoLines.size());
    for (size_t i = 0; i < overlaid.size(); ++i)
        overlaid[i] = std::max(firstAlone[i], secondAlone[i]);
    EXPECT_TRUE(twoLines == overlaid);
}

TEST_F(BitmapFontTest, ATrailingNewlineAddsOnlyAnEmptyLine)
{
    auto withNewline = render(100, 400, 1, [&] { font.print("Score\n"); });
    auto without = render(100, 400, 1, [&] { font.print("Score"); });
    EXPECT_GT(inkCount(without), 0);
    EXPECT_TRUE(withNewline == without);
}

TEST_F(BitmapFontTest, AFormattedPerCentSignIsDrawnLiterallyAndNotFormattedAgain)
{
    auto doubled = render(100, 400, 1, [&] { font.print("100%%"); });
    auto substituted = render(100, 400, 1, [&] { font.print("%s", "100%"); });
    auto withoutSign = render(100, 400, 1, [&] { font.print("100"); });
    EXPECT_TRUE(doubled == substituted);
    EXPECT_GT(inkCount(doubled), inkCount(withoutSign));

    auto directive = render(100, 400, 1, [&] { font.print("%s", "%i%s"); });
    auto literal = render(100, 400, 1, [&] { font.print("%%i%%s"); });
    EXPECT_TRUE(directive == literal);
}

// Lists listBase + 128 to + 255 may belong to someone else (sprites): here
// each is a sentinel that would cover the whole window.
TEST_F(BitmapFontTest, CodesFrom128OnDrawNothingAndCallNoOtherList)
{
    for (uint32_t code = 128; code < 256; ++code)
        ASSERT_FALSE(glIsList(font.listBase + code)) << "list id taken before the test";
    for (uint32_t code = 128; code < 256; ++code) {
        glNewList(font.listBase + code, GL_COMPILE);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glRectf(0, 0, windowWidth, windowHeight);
        glPopMatrix();
        glEndList();
    }
    auto sentinel = render(0, 0, 1, [&] { glCallList(font.listBase + 200); });
    ASSERT_EQ(inkCount(sentinel), windowWidth * windowHeight) << "the sentinel must show when called";

    std::string high;
    for (int code = 128; code < 256; ++code)
        high.push_back(static_cast<char>(code));
    auto mixed = render(100, 400, 1, [&] { font.print("A%sB\n%s", high.c_str(), high.c_str()); });
    auto plain = render(100, 400, 1, [&] { font.print("AB\n"); });
    auto onlyHigh = render(100, 400, 1, [&] { font.print("%s", high.c_str()); });
    glDeleteLists(font.listBase + 128, 128);

    EXPECT_EQ(inkCount(onlyHigh), 0);
    EXPECT_GT(inkCount(plain), 0);
    EXPECT_TRUE(mixed == plain);
}

// 254 spaces, then "A" as character 255 and "B" as 256: only the A may show.
TEST_F(BitmapFontTest, ATextLongerThan255CharactersIsCutAt255)
{
    const std::string spaces(254, ' ');
    const float start = 100 - 254.0f * float(referenceGlyph(' ').advance);
    auto cut = render(start, 400, 1, [&] { font.print("%sAB", spaces.c_str()); });
    auto lastKept = render(100, 400, 1, [&] { font.print("A"); });
    auto both = render(100, 400, 1, [&] { font.print("AB"); });
    EXPECT_GT(inkCount(lastKept), 0);
    EXPECT_TRUE(cut == lastKept);
    EXPECT_FALSE(both == lastKept);
}

TEST_F(BitmapFontTest, AMissingFontFileFailsToOpenTheFace)
{
    EXPECT_EQ(initError(sourcePath("fonts/no-such-font.ttf")),
              "FT_New_Face failed (there is probably a problem with your font file)");
}

TEST_F(BitmapFontTest, ACorruptOrTruncatedFontFileFailsToOpenTheFace)
{
    const std::string path = std::string(ORBIVANE_BINARY_DIR) + "/bitmap_font_test_broken.ttf";
    std::vector<unsigned char> font = readFile(fontPath());
    const std::vector<std::vector<unsigned char>> brokenFiles = {
        {},
        std::vector<unsigned char>(font.begin(), font.begin() + font.size() / 2),
        readFile(sourcePath("fonts/LICENSE-Comfortaa.txt")),
    };
    for (const auto& bytes : brokenFiles) {
        writeFile(path, bytes);
        EXPECT_EQ(initError(path), "FT_New_Face failed (there is probably a problem with your font file)")
            << bytes.size() << " bytes";
    }
    std::remove(path.c_str());
}

TEST_F(BitmapFontTest, AFontWhoseOutlinesAreGarbledFailsToLoadAGlyph)
{
    const std::string path = std::string(ORBIVANE_BINARY_DIR) + "/bitmap_font_test_garbled.ttf";
    writeFile(path, fontWithGarbledOutlines());
    EXPECT_EQ(initError(path), "FT_Load_Glyph failed");
    std::remove(path.c_str());
}

}  // namespace
