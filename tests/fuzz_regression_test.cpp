// What fuzzing the file loaders found, kept as cases: every input the fuzz
// targets once failed on is replayed through the same checks, and the faults
// behind them are pinned down with files made here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fuzz/loader_inputs.h"
#include "tests/gl_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t gameFontSize = 48;  // points, as the game opens its font

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const uint8_t* bytesOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// The files of a directory, none when it does not exist yet.
std::vector<fs::path> filesUnder(const std::string& relative, const std::string& extension = "")
{
    std::vector<fs::path> files;
    fs::path directory = sourcePath(relative);
    if (!fs::is_directory(directory))
        return files;
    for (const auto& entry : fs::directory_iterator(directory))
        if (extension.empty() || entry.path().extension() == extension)
            files.push_back(entry.path());
    return files;
}

// A pattern a glyph cannot get right by accident: a diagonal stripe every
// third pixel and both side columns set, on a square cell, 20 x 20 unless
// told.
constexpr uint32_t cellSide = 20;  // pixels
bool patternSet(uint32_t x, uint32_t y, uint32_t side = cellSide)
{
    return (x + y) % 3 == 0 || x == 0 || x == side - 1;
}

// A bitmap-only BDF font of one 64-pixel strike (the game's 48 points at 96
// dpi) whose 'A' is the pattern at bitsPerPixel, set pixels at full value.
std::string bdfFont(unsigned bitsPerPixel, uint32_t side = cellSide)
{
    unsigned fullValue = (1u << bitsPerPixel) - 1;
    std::ostringstream font;
    font << "STARTFONT 2.1\nFONT -orbivane-test-medium-r-normal--64-480-96-96-c-200-iso10646-1\n"
         << "SIZE 48 96 96 " << bitsPerPixel << "\nFONTBOUNDINGBOX " << side << ' ' << side << " 0 0\n"
         << "STARTPROPERTIES 3\nPIXEL_SIZE 64\nFONT_ASCENT " << side << "\nFONT_DESCENT 0\nENDPROPERTIES\n"
         << "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 300 0\nDWIDTH " << side << " 0\nBBX " << side << ' '
         << side << " 0 0\nBITMAP\n";
    for (uint32_t y = 0; y < side; ++y) {
        std::string bits;
        for (uint32_t x = 0; x < side; ++x)
            for (unsigned b = bitsPerPixel; b-- > 0;)
                bits += patternSet(x, y, side) && ((fullValue >> b) & 1) ? '1' : '0';
        bits.append((8 - bits.size() % 8) % 8, '0');
        for (size_t i = 0; i < bits.size(); i += 4)
            font << "0123456789ABCDEF"[std::stoi(bits.substr(i, 4), nullptr, 2)];
        font << '\n';
    }
    font << "ENDCHAR\nENDFONT\n";
    return font.str();
}

struct FontFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit FontFace(const std::string& bytes)
    {
        FT_Init_FreeType(&library);
        FT_New_Memory_Face(library, bytesOf(bytes), FT_Long(bytes.size()), 0, &face);
        if (face)
            FT_Set_Char_Size(face, loader_inputs::fontPoints, loader_inputs::fontPoints,
                             loader_inputs::fontDpi, loader_inputs::fontDpi);
    }
    ~FontFace()
    {
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

class EmbeddedBitmapTest : public ::testing::TestWithParam<unsigned> {};

// Such a glyph comes from FreeType at 1, 2, 4 or 8 bits a pixel with padded
// rows; it was once read as if packed 8-bit, past the end of its buffer.
TEST_P(EmbeddedBitmapTest, GlyphTexelsHoldItsPixelsAtFullCoverage)
{
    std::string bytes = bdfFont(GetParam());
    FontFace font(bytes);
    ASSERT_NE(font.face, nullptr) << "FreeType should open the BDF font";
    GlyphImage glyph = rasteriseGlyph(font.face, 'A');
    ASSERT_EQ(glyph.width, cellSide);
    ASSERT_EQ(glyph.rows, cellSide);
    ASSERT_EQ(glyph.sideW, 32u);
    ASSERT_EQ(glyph.sideH, 32u);
    ASSERT_EQ(glyph.texels.size(), 32u * 32u * 2u);
    int wrong = 0;
    for (uint32_t y = 0; y < glyph.sideH; ++y)
        for (uint32_t x = 0; x < glyph.sideW; ++x) {
            bool inside = x < cellSide && y < cellSide;
            unsigned char expected = inside && patternSet(x, y) ? 255 : 0;
            size_t texel = 2 * (size_t(y) * glyph.sideW + x);
            wrong += glyph.texels[texel] != expected || glyph.texels[texel + 1] != expected;
        }
    EXPECT_EQ(wrong, 0) << "texels that do not match the glyph's pixels";
    EXPECT_EQ(glyph.advance, 20);
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, EmbeddedBitmapTest, ::testing::Values(1u, 2u, 4u, 8u));

std::string rasteriseError(FT_Face face, uint32_t code)
{
    try {
        rasteriseGlyph(face, code);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

// A glyph no real font at the game's size needs, larger than four ems a
// side, is refused before it is rendered, like one FreeType cannot load;
// up to that it is taken whole.
TEST(HugeGlyph, AGlyphOver256PixelsASideFailsToLoad)
{
    const struct {
        uint32_t side;  // pixels
        const char* error;
    } cases[] = {{256, "no error"}, {257, "FT_Load_Glyph failed"}, {512, "FT_Load_Glyph failed"}};
    for (const auto& glyphCase : cases) {
        std::string bytes = bdfFont(1, glyphCase.side);
        FontFace font(bytes);
        ASSERT_NE(font.face, nullptr) << glyphCase.side;
        EXPECT_EQ(rasteriseError(font.face, 'A'), glyphCase.error) << glyphCase.side << " pixels";
    }
}

// A bitmap font whose 'A' has a bounding box of 20 x 20 but no bitmap lines:
// FreeType gives it that size and no pixels, which FT_Bitmap_Convert once
// read through a null pointer. It is an empty glyph that still advances.
TEST(DamagedFont, AGlyphWithASizeButNoPixelsIsEmptyAndAdvances)
{
    std::string bytes = readFile(sourcePath("tests/fuzz/regressions/font/glyph-without-bitmap.bdf"));
    FontFace font(bytes);
    ASSERT_NE(font.face, nullptr);
    GlyphImage glyph = rasteriseGlyph(font.face, 'A');
    EXPECT_EQ(glyph.width, 0u);
    EXPECT_EQ(glyph.rows, 0u);
    EXPECT_EQ(glyph.texels, std::vector<unsigned char>(2, 0));
    EXPECT_EQ(glyph.advance, 20);
}

class DamagedFontTest : public GlTest {};

// Damage that every code of the file maps to one glyph scaled to 1905 x 2928
// pixels once held the game 25 s before its first frame, building a texture
// of 2048 x 4096 for each of the 128 codes, with nothing printed. The game
// must now stop with the font error instead.
TEST_F(DamagedFontTest, AFontWhoseGlyphIsThousandsOfPixelsFailsToLoadIt)
{
    BitmapFont font;
    std::string error = "no error";
    try {
        font.init(sourcePath("tests/fuzz/regressions/font/huge-missing-glyph.ttf").c_str(), gameFontSize);
    } catch (const std::runtime_error& failure) {
        error = failure.what();
    }
    EXPECT_EQ(error, "FT_Load_Glyph failed");
}

// Every input a fuzz target once failed on, and the seeds it starts from,
// go through the target's own checks, which abort on a broken promise; the
// sanitized build also stops on any memory fault in them. The game's own
// files and the seeds must come through whole.
TEST(FuzzInputs, FontInputsRasteriseWithinTheLoadersPromises)
{
    for (const fs::path& path : filesUnder("tests/fuzz/regressions/font")) {
        std::string bytes = readFile(path);
        loader_inputs::rasteriseFontBytes(bytesOf(bytes), bytes.size());
    }
    for (const fs::path& path : filesUnder("tests/fuzz/seeds/font")) {
        std::string bytes = readFile(path);
        EXPECT_EQ(loader_inputs::rasteriseFontBytes(bytesOf(bytes), bytes.size()), int(glyphCount))
            << path;
    }
    std::string gameFont = readFile(sourcePath("fonts/BEWARE__.TTF"));
    EXPECT_EQ(loader_inputs::rasteriseFontBytes(bytesOf(gameFont), gameFont.size()), int(glyphCount));
}

TEST(FuzzInputs, ImageInputsDecodeWithinTheLoadersPromises)
{
    for (const fs::path& path : filesUnder("tests/fuzz/regressions/png")) {
        std::string bytes = readFile(path);
        loader_inputs::decodePngFuzzInput(bytesOf(bytes), bytes.size());
    }
    std::vector<fs::path> wholeImages = filesUnder("images", ".png");
    std::vector<fs::path> seeds = filesUnder("tests/fuzz/seeds/png");
    EXPECT_GE(seeds.size(), 15u) << "a seed of every colour type at every bit depth";
    wholeImages.insert(wholeImages.end(), seeds.begin(), seeds.end());
    for (const fs::path& path : wholeImages) {
        std::string bytes = readFile(path);
        EXPECT_TRUE(loader_inputs::decodePngBothWays(bytesOf(bytes), bytes.size())) << path;
    }
}

TEST(FuzzInputs, SoundInputsDecodeWithinTheDecodersPromises)
{
    std::vector<fs::path> sounds = filesUnder("audio", ".wav");
    std::vector<fs::path> mp3s = filesUnder("audio", ".mp3");
    std::vector<fs::path> seeds = filesUnder("tests/fuzz/seeds/sound");
    EXPECT_GE(seeds.size(), 5u) << "a seed of every layout and one of MP3";
    sounds.insert(sounds.end(), mp3s.begin(), mp3s.end());
    sounds.insert(sounds.end(), seeds.begin(), seeds.end());
    for (const fs::path& path : sounds) {
        std::string bytes = readFile(path);
        bool playable = path.filename().string().find("22050") == std::string::npos;
        EXPECT_EQ(loader_inputs::decodeSoundBytes(bytesOf(bytes), bytes.size()) > 0, playable) << path;
    }
}

}  // namespace
