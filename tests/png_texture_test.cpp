#include <gtest/gtest.h>

#include <GL/gl.h>
#include <malloc.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "resources/png_prefetch.h"
#include "resources/png_texture.h"
#include "tests/gl_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Rgba {
    unsigned char r, g, b, a;
    bool operator==(const Rgba& other) const
    {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
};

std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
               << ")";
}

Rgba grey(unsigned char value, unsigned char alpha = 255) { return {value, value, value, alpha}; }

// A picture to write as a PNG, given as the 8-bit RGBA pixels it must load
// as; each value must be one the chosen bit depth holds exactly.
struct PngPicture {
    unsigned width;
    unsigned height;
    int colorType;
    int bitDepth;
    std::vector<Rgba> pixels;  // rows top first
    // Grey and RGB only: the pixel with alpha 0 supplies the tRNS key colour.
    bool transparentKey = false;
    double fileGamma = 0;  // a gAMA chunk is written when positive
    bool interlaced = false;
};

bool hasAlphaChannel(int colorType) { return (colorType & PNG_COLOR_MASK_ALPHA) != 0; }

int channelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

bool fileCarriesAlpha(const PngPicture& picture)
{
    if (hasAlphaChannel(picture.colorType) || picture.transparentKey)
        return true;
    if (picture.colorType != PNG_COLOR_TYPE_PALETTE)
        return false;
    for (const Rgba& pixel : picture.pixels)
        if (pixel.a != 255)
            return true;
    return false;
}

unsigned sampleOf(unsigned char value, int bitDepth)
{
    if (bitDepth == 16)
        return value * 257u;
    return value * ((1u << bitDepth) - 1) / 255u;
}

std::vector<Rgba> paletteOf(const PngPicture& picture)
{
    std::vector<Rgba> palette;
    for (const Rgba& pixel : picture.pixels)
        if (std::find(palette.begin(), palette.end(), pixel) == palette.end())
            palette.push_back(pixel);
    return palette;
}

// The file's samples of one pixel, before packing.
std::vector<unsigned> samplesOf(const PngPicture& picture, const Rgba& pixel)
{
    int depth = picture.bitDepth;
    switch (picture.colorType) {
    case PNG_COLOR_TYPE_PALETTE: {
        auto palette = paletteOf(picture);
        return {unsigned(std::find(palette.begin(), palette.end(), pixel) - palette.begin())};
    }
    case PNG_COLOR_TYPE_GRAY: return {sampleOf(pixel.r, depth)};
    case PNG_COLOR_TYPE_GRAY_ALPHA: return {sampleOf(pixel.r, depth), sampleOf(pixel.a, depth)};
    case PNG_COLOR_TYPE_RGB:
        return {sampleOf(pixel.r, depth), sampleOf(pixel.g, depth), sampleOf(pixel.b, depth)};
    default:
        return {sampleOf(pixel.r, depth), sampleOf(pixel.g, depth), sampleOf(pixel.b, depth),
                sampleOf(pixel.a, depth)};
    }
}

// Packs samples most significant first, as PNG stores them.
std::vector<png_byte> packRow(const PngPicture& picture, unsigned y)
{
    std::vector<png_byte> row;
    unsigned bitsUsed = 0;
    for (unsigned x = 0; x < picture.width; ++x)
        for (unsigned sample : samplesOf(picture, picture.pixels[y * picture.width + x])) {
            if (picture.bitDepth == 16) {
                row.push_back(png_byte(sample >> 8));
                row.push_back(png_byte(sample & 0xff));
                continue;
            }
            if (bitsUsed % 8 == 0)
                row.push_back(0);
            row.back() |= png_byte(sample << (8 - picture.bitDepth - bitsUsed % 8));
            bitsUsed += picture.bitDepth;
        }
    return row;
}

void setTransparency(png_structp png, png_infop info, const PngPicture& picture)
{
    if (picture.colorType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> colours;
        std::vector<png_byte> alphas;
        for (const Rgba& entry : paletteOf(picture)) {
            colours.push_back({entry.r, entry.g, entry.b});
            alphas.push_back(entry.a);
        }
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
        if (fileCarriesAlpha(picture))
            png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
        return;
    }
    if (!picture.transparentKey)
        return;
    for (const Rgba& pixel : picture.pixels)
        if (pixel.a == 0) {
            png_color_16 key{};
            key.gray = png_uint_16(sampleOf(pixel.r, picture.bitDepth));
            key.red = key.gray;
            key.green = png_uint_16(sampleOf(pixel.g, picture.bitDepth));
            key.blue = png_uint_16(sampleOf(pixel.b, picture.bitDepth));
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
}

// libpng's writer; its errors land here rather than in an unset jump buffer.
bool encode(FILE* file, const PngPicture& picture, png_bytepp rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    setTransparency(png, info, picture);
    if (picture.fileGamma > 0)
        png_set_gAMA(png, info, picture.fileGamma);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void writePng(const std::string& path, const PngPicture& picture)
{
    ASSERT_EQ(picture.pixels.size(), size_t(picture.width) * picture.height);
    std::vector<std::vector<png_byte>> rows;
    std::vector<png_bytep> rowPointers;
    for (unsigned y = 0; y < picture.height; ++y)
        rows.push_back(packRow(picture, y));
    for (auto& row : rows)
        rowPointers.push_back(row.data());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    bool written = encode(file, picture, rowPointers.data());
    std::fclose(file);
    ASSERT_TRUE(written) << path;
}

std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct TextureLevel {
    int width = 0;
    int height = 0;
    std::vector<Rgba> texels;  // rows in t order: the first is the one at t = 0
    Rgba at(int x, int y) const { return texels[size_t(y) * width + x]; }
};

int levelParameter(int level, GLenum name)
{
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

int textureParameter(GLuint texture, GLenum name)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

TextureLevel readLevel(GLuint texture, int level)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    TextureLevel read;
    read.width = levelParameter(level, GL_TEXTURE_WIDTH);
    read.height = levelParameter(level, GL_TEXTURE_HEIGHT);
    read.texels.resize(size_t(read.width) * read.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!read.texels.empty())
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, read.texels.data());
    return read;
}

GLuint bindDefault(const std::string& path, PngInfo* info = nullptr)
{
    return pngBind(path.c_str(), pngBuildMipmaps, pngKeepAlpha, info, GL_CLAMP, GL_LINEAR,
                   GL_LINEAR);
}

GLuint bindDecoded(const std::string& path, PngImage decoded, int mipmap, PngInfo* info = nullptr)
{
    return pngBindDecoded(path.c_str(), std::move(decoded), mipmap, pngKeepAlpha, info, GL_CLAMP,
                          GL_LINEAR, GL_LINEAR);
}

// Fixture files live in one directory per test process.
class PngTextureTest : public GlTest {
protected:
    static fs::path directory;

    static void SetUpTestSuite()
    {
        directory = fs::temp_directory_path() / ("orbivane-png-" + std::to_string(::getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    static void TearDownTestSuite() { fs::remove_all(directory); }

    void SetUp() override
    {
        GlTest::SetUp();
        ::unsetenv("VIEWING_GAMMA");
    }
    void TearDown() override
    {
        ::unsetenv("VIEWING_GAMMA");
        for (GLuint texture : made)
            glDeleteTextures(1, &texture);
    }

    std::string file(const std::string& name) const { return (directory / name).string(); }

    std::string written(const std::string& name, const PngPicture& picture)
    {
        std::string path = file(name + ".png");
        writePng(path, picture);
        return path;
    }

    GLuint keep(GLuint texture)
    {
        made.push_back(texture);
        return texture;
    }

    std::vector<GLuint> made;
};

fs::path PngTextureTest::directory;

// ---- Every colour type and bit depth ----

struct FormatCase {
    const char* name;
    PngPicture picture;  // 3 x 2, so the width is resampled to 4
};

const Rgba red{250, 10, 20, 255}, teal{0, 128, 128, 255}, ochre{204, 153, 51, 255},
    navy{17, 34, 119, 255}, white{255, 255, 255, 255}, black{0, 0, 0, 255};

PngPicture threeByTwo(int colorType, int bitDepth, std::vector<Rgba> pixels)
{
    return {3, 2, colorType, bitDepth, std::move(pixels)};
}

PngPicture keyed(PngPicture picture)
{
    picture.transparentKey = true;
    return picture;
}

PngPicture interlaced(PngPicture picture)
{
    picture.interlaced = true;
    return picture;
}

const std::vector<Rgba> greys8 = {grey(3), grey(60), grey(128), grey(200), grey(254), grey(255)};
const std::vector<Rgba> greysKeyed = {grey(3),   grey(60),  grey(128, 0),
                                      grey(200), grey(254), grey(255)};
const std::vector<Rgba> greyAlphas = {grey(10, 0),   grey(60, 128), grey(128, 255),
                                      grey(200, 30), grey(254, 77), grey(255, 255)};
const std::vector<Rgba> colours = {red, teal, ochre, navy, white, black};
const std::vector<Rgba> coloursKeyed = {red, teal, {204, 153, 51, 0}, navy, white, black};
const std::vector<Rgba> colourAlphas = {{250, 10, 20, 0},    {0, 128, 128, 128},
                                        {204, 153, 51, 255}, {17, 34, 119, 1},
                                        {255, 255, 255, 254}, {0, 0, 0, 90}};

const FormatCase formatCases[] = {
    {"grey1", threeByTwo(PNG_COLOR_TYPE_GRAY, 1,
                         {grey(0), grey(255), grey(255), grey(255), grey(0), grey(0)})},
    {"grey2", threeByTwo(PNG_COLOR_TYPE_GRAY, 2,
                         {grey(0), grey(85), grey(170), grey(255), grey(170), grey(85)})},
    {"grey4", threeByTwo(PNG_COLOR_TYPE_GRAY, 4,
                         {grey(0), grey(17), grey(34), grey(119), grey(204), grey(255)})},
    {"grey8", threeByTwo(PNG_COLOR_TYPE_GRAY, 8, greys8)},
    {"grey16", threeByTwo(PNG_COLOR_TYPE_GRAY, 16, greys8)},
    {"grey8Key", keyed(threeByTwo(PNG_COLOR_TYPE_GRAY, 8, greysKeyed))},
    {"grey16Key", keyed(threeByTwo(PNG_COLOR_TYPE_GRAY, 16, greysKeyed))},
    {"greyAlpha8", threeByTwo(PNG_COLOR_TYPE_GRAY_ALPHA, 8, greyAlphas)},
    {"greyAlpha16", threeByTwo(PNG_COLOR_TYPE_GRAY_ALPHA, 16, greyAlphas)},
    {"palette1", threeByTwo(PNG_COLOR_TYPE_PALETTE, 1, {red, teal, teal, red, red, teal})},
    {"palette2", threeByTwo(PNG_COLOR_TYPE_PALETTE, 2, {red, teal, ochre, navy, red, teal})},
    {"palette4", threeByTwo(PNG_COLOR_TYPE_PALETTE, 4, colours)},
    {"palette8", threeByTwo(PNG_COLOR_TYPE_PALETTE, 8, colours)},
    {"palette4Trns", threeByTwo(PNG_COLOR_TYPE_PALETTE, 4, colourAlphas)},
    {"palette8Trns", threeByTwo(PNG_COLOR_TYPE_PALETTE, 8, colourAlphas)},
    {"rgb8", threeByTwo(PNG_COLOR_TYPE_RGB, 8, colours)},
    {"rgb16", threeByTwo(PNG_COLOR_TYPE_RGB, 16, colours)},
    {"rgb8Key", keyed(threeByTwo(PNG_COLOR_TYPE_RGB, 8, coloursKeyed))},
    {"rgb16Key", keyed(threeByTwo(PNG_COLOR_TYPE_RGB, 16, coloursKeyed))},
    {"rgba8", threeByTwo(PNG_COLOR_TYPE_RGB_ALPHA, 8, colourAlphas)},
    {"rgba16", threeByTwo(PNG_COLOR_TYPE_RGB_ALPHA, 16, colourAlphas)},
    {"grey2Interlaced", interlaced(threeByTwo(PNG_COLOR_TYPE_GRAY, 2,
                         {grey(0), grey(85), grey(170), grey(255), grey(170), grey(85)}))},
    {"rgba8Interlaced", interlaced(threeByTwo(PNG_COLOR_TYPE_RGB_ALPHA, 8, colourAlphas))},
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class PngFormatTest : public PngTextureTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PngFormatTest, LoadsEveryPixelIntoAPowerOfTwoTexture)
{
    const PngPicture& picture = GetParam().picture;
    PngInfo info{};
    GLuint texture = keep(bindDefault(written(GetParam().name, picture), &info));
    ASSERT_NE(texture, 0u);

    bool alpha = fileCarriesAlpha(picture);
    EXPECT_EQ(info.width, 3u);
    EXPECT_EQ(info.height, 2u);
    EXPECT_EQ(info.depth, unsigned(picture.bitDepth * channelsOf(picture.colorType)));
    EXPECT_EQ(info.alpha, alpha);

    TextureLevel level = readLevel(texture, 0);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), alpha ? GL_RGBA : GL_RGB);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_ALPHA_SIZE) > 0, alpha);
    ASSERT_EQ(level.width, 4);
    ASSERT_EQ(level.height, 2);
    // Widened 3 -> 4 by the nearest source column; the top row first.
    const int sourceColumn[4] = {0, 1, 1, 2};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            Rgba expected = picture.pixels[size_t(y) * 3 + sourceColumn[x]];
            if (!alpha)
                expected.a = 255;
            EXPECT_EQ(level.at(x, y), expected) << "texel " << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(ColourTypesAndDepths, PngFormatTest, ::testing::ValuesIn(formatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PngTextureTest, AnyOtherTransparencyArgumentMakesAnOpaqueTexture)
{
    std::string path = written("opaque", threeByTwo(PNG_COLOR_TYPE_RGB_ALPHA, 8, colourAlphas));
    PngInfo info{};
    GLuint texture = keep(pngBind(path.c_str(), pngBuildMipmaps, 0, &info, GL_CLAMP, GL_LINEAR,
                                  GL_LINEAR));
    ASSERT_NE(texture, 0u);
    EXPECT_TRUE(info.alpha) << "the file still carries alpha";
    TextureLevel level = readLevel(texture, 0);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    EXPECT_EQ(level.at(0, 0), (Rgba{250, 10, 20, 255}));
}

// ---- Sizes and mipmaps ----

TEST_F(PngTextureTest, ScreenSizedImageKeepsEveryRowInTheNextPowerOfTwo)
{
    // Each pixel names its own column and row.
    PngPicture screen{1024, 768, PNG_COLOR_TYPE_RGB, 8, {}};
    for (unsigned y = 0; y < 768; ++y)
        for (unsigned x = 0; x < 1024; ++x)
            screen.pixels.push_back(
                {png_byte(x & 0xff), png_byte(y & 0xff), png_byte(y >> 8), 255});
    GLuint texture = keep(pngBind(written("screen", screen).c_str(), 0, pngKeepAlpha, nullptr,
                                  GL_CLAMP, GL_LINEAR, GL_LINEAR));
    ASSERT_NE(texture, 0u);
    TextureLevel level = readLevel(texture, 0);
    ASSERT_EQ(level.width, 1024);
    ASSERT_EQ(level.height, 1024);
    std::set<unsigned> rowsShown;
    int misplaced = 0;
    for (int t = 0; t < 1024; ++t) {
        unsigned row = level.at(0, t).g + 256u * level.at(0, t).b;
        rowsShown.insert(row);
        // Each texture row is the nearest source row, the top one first.
        misplaced += row != unsigned((2 * t + 1) * 768 / 2048);
        for (int x = 0; x < 1024; ++x)
            misplaced += level.at(x, t).r != (x & 0xff) || level.at(x, t).g != level.at(0, t).g;
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(rowsShown.size(), 768u) << "no source row is lost";
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0) << "mipmap 0 uploads only the full level";
}

// The mean of some texels of one channel, rounded to nearest.
unsigned char averaged(std::initializer_list<unsigned char> values)
{
    unsigned sum = 0;
    for (unsigned char value : values)
        sum += value;
    return static_cast<unsigned char>((sum + values.size() / 2) / values.size());
}

TEST_F(PngTextureTest, MipmapChainAveragesTwoByTwoDownToOneTexel)
{
    std::vector<Rgba> pixels = {{1, 0, 255, 255},  {2, 100, 0, 0},   {40, 7, 9, 11},
                                {60, 8, 9, 13},    {2, 50, 255, 255}, {2, 201, 0, 255},
                                {80, 7, 10, 12},   {90, 9, 10, 14}};
    PngPicture picture{4, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, pixels};
    GLuint texture = keep(bindDefault(written("mips", picture)));
    ASSERT_NE(texture, 0u);

    TextureLevel half = readLevel(texture, 1);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    EXPECT_EQ(half.at(0, 0), (Rgba{averaged({1, 2, 2, 2}), averaged({0, 100, 50, 201}),
                                   averaged({255, 0, 255, 0}), averaged({255, 0, 255, 255})}));
    EXPECT_EQ(half.at(1, 0), (Rgba{averaged({40, 60, 80, 90}), averaged({7, 8, 7, 9}),
                                   averaged({9, 9, 10, 10}), averaged({11, 13, 12, 14})}));
    TextureLevel single = readLevel(texture, 2);
    ASSERT_EQ(single.width, 1);
    ASSERT_EQ(single.height, 1);
    Rgba a = half.at(0, 0), b = half.at(1, 0);
    EXPECT_EQ(single.at(0, 0), (Rgba{averaged({a.r, b.r}), averaged({a.g, b.g}),
                                     averaged({a.b, b.b}), averaged({a.a, b.a})}));
    EXPECT_EQ(levelParameter(3, GL_TEXTURE_WIDTH), 0) << "the chain ends at 1 x 1";
}

TEST_F(PngTextureTest, TallImageHalvesOnlyItsHeightOnceOneTexelWide)
{
    std::vector<Rgba> pixels = {grey(0), grey(3), grey(100), grey(255)};
    GLuint texture = keep(bindDefault(written("tall", {1, 4, PNG_COLOR_TYPE_GRAY, 8, pixels})));
    ASSERT_NE(texture, 0u);
    TextureLevel half = readLevel(texture, 1);
    ASSERT_EQ(half.width, 1);
    ASSERT_EQ(half.height, 2);
    EXPECT_EQ(half.at(0, 0), grey(averaged({0, 3})));
    EXPECT_EQ(half.at(0, 1), grey(averaged({100, 255})));
    TextureLevel single = readLevel(texture, 2);
    ASSERT_EQ(single.width, 1);
    ASSERT_EQ(single.height, 1);
    EXPECT_EQ(single.at(0, 0), grey(averaged({averaged({0, 3}), averaged({100, 255})})));
    EXPECT_EQ(levelParameter(3, GL_TEXTURE_HEIGHT), 0);
}

TEST_F(PngTextureTest, ImageWiderThanTheGlAllowsIsShrunkToTheLimit)
{
    const int maxSide = glInteger(GL_MAX_TEXTURE_SIZE);
    const unsigned width = unsigned(maxSide) + 1;
    PngPicture wide{width, 1, PNG_COLOR_TYPE_GRAY, 8, {}};
    for (unsigned x = 0; x < width; ++x)
        wide.pixels.push_back(grey(x < width / 2 ? 0 : 200));
    PngInfo info{};
    GLuint texture = keep(pngBind(written("wide", wide).c_str(), 0, pngKeepAlpha, &info,
                                  GL_CLAMP, GL_LINEAR, GL_LINEAR));
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(info.width, width);
    TextureLevel level = readLevel(texture, 0);
    ASSERT_EQ(level.width, maxSide);
    EXPECT_EQ(level.at(0, 0), grey(0));
    EXPECT_EQ(level.at(maxSide / 2 - 2, 0), grey(0));
    EXPECT_EQ(level.at(maxSide / 2 + 2, 0), grey(200));
    EXPECT_EQ(level.at(maxSide - 1, 0), grey(200));
    int step = 0;  // the one column that straddles the edge may blend
    for (int x = 1; x < maxSide; ++x)
        step += level.at(x, 0).r != level.at(x - 1, 0).r;
    EXPECT_LE(step, 2);
}

// ---- Texture parameters ----

struct ParameterCase {
    GLint wrap, minFilter, magFilter;
};

TEST_F(PngTextureTest, WrapAndFiltersAreTheOnesAsked)
{
    std::string path = written("parameters", threeByTwo(PNG_COLOR_TYPE_RGB, 8, colours));
    const ParameterCase cases[] = {{GL_CLAMP, GL_LINEAR, GL_LINEAR},
                                   {GL_CLAMP, GL_NEAREST, GL_NEAREST},
                                   {GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST}};
    for (const ParameterCase& c : cases) {
        GLuint texture = keep(pngBind(path.c_str(), pngBuildMipmaps, pngKeepAlpha, nullptr,
                                      c.wrap, c.minFilter, c.magFilter));
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), GLint(texture)) << "left bound";
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_WRAP_T), c.wrap);
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MAG_FILTER), c.magFilter);
    }
}

// ---- VIEWING_GAMMA ----

struct GammaCase {
    const char* name;
    const char* viewingGamma;  // null: unset
    double fileGamma;          // 0: no gAMA chunk
    double exponent;           // expected mid-tone mapping: 255 * (v / 255) ^ exponent
};

const GammaCase gammaCases[] = {
    {"unset", nullptr, 0, 1.0},
    {"unsetWithFileGamma", nullptr, 1.0, 1.0},
    {"matchingDisplay", "2.2", 0, 1.0},
    {"linearDisplayDarkens", "1.0", 0, 2.2},
    {"brightDisplayLightens", "4.4", 0, 0.5},
    {"linearFileLightens", "2.2", 1.0, 1 / 2.2},
    {"notANumber", "bright", 0, 1.0},
    {"zero", "0", 0, 1.0},
    {"negative", "-2.2", 0, 1.0},
};

void PrintTo(const GammaCase& c, std::ostream* out) { *out << c.name; }

class PngGammaTest : public PngTextureTest, public ::testing::WithParamInterface<GammaCase> {};

TEST_P(PngGammaTest, MidTonesFollowTheDisplayGammaAndAlphaStays)
{
    const GammaCase& c = GetParam();
    PngPicture picture{3, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8,
                       {grey(0, 100), grey(128, 100), grey(255, 100)}};
    picture.fileGamma = c.fileGamma;
    std::string path = written(std::string("gamma-") + c.name, picture);
    if (c.viewingGamma != nullptr)
        ::setenv("VIEWING_GAMMA", c.viewingGamma, 1);
    GLuint texture = keep(bindDefault(path));
    ASSERT_NE(texture, 0u);
    TextureLevel level = readLevel(texture, 0);
    double expected = 255 * std::pow(128 / 255.0, c.exponent);
    EXPECT_NEAR(level.at(1, 0).r, expected, 1.5);
    EXPECT_EQ(level.at(1, 0).g, level.at(1, 0).r);
    EXPECT_EQ(level.at(0, 0), grey(0, 100)) << "black stays black";
    EXPECT_EQ(level.at(3, 0), grey(255, 100)) << "white stays white";
    EXPECT_EQ(level.at(1, 0).a, 100) << "alpha is not a colour";
}

INSTANTIATE_TEST_SUITE_P(ViewingGamma, PngGammaTest, ::testing::ValuesIn(gammaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Files that are not readable images ----

// Offsets of a chunk's parts in a PNG file.
struct Chunk {
    size_t start;   // of the length field
    size_t length;  // of the data
    size_t data() const { return start + 8; }
    size_t crc() const { return data() + length; }
};

std::vector<Chunk> chunksOf(const std::vector<unsigned char>& bytes, const char* type)
{
    std::vector<Chunk> found;
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        size_t length = (size_t(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) |
                        bytes[at + 3];
        if (std::equal(type, type + 4, bytes.begin() + at + 4))
            found.push_back({at, length});
        at += length + 12;
    }
    return found;
}

Chunk findChunk(const std::vector<unsigned char>& bytes, const char* type)
{
    std::vector<Chunk> found = chunksOf(bytes, type);
    if (found.empty()) {
        ADD_FAILURE() << "no " << type << " chunk";
        return {0, 0};
    }
    return found.front();
}

void putBigEndian(std::vector<unsigned char>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

void fixCrc(std::vector<unsigned char>& bytes, const Chunk& chunk)
{
    uLong crc = crc32(0, bytes.data() + chunk.start + 4, uInt(chunk.length + 4));
    putBigEndian(bytes, chunk.crc(), uint32_t(crc));
}

// A valid file with enough compressed data to cut and spoil in its middle.
std::vector<unsigned char> validFile(const std::string& path)
{
    PngPicture noise{64, 64, PNG_COLOR_TYPE_RGB, 8, {}};
    unsigned state = 12345;
    for (int i = 0; i < 64 * 64; ++i) {
        state = state * 1103515245u + 12345u;
        noise.pixels.push_back(
            {png_byte(state >> 24), png_byte(state >> 16), png_byte(state >> 8), 255});
    }
    writePng(path, noise);
    return readBytes(path);
}

using Spoil = std::vector<unsigned char> (*)(std::vector<unsigned char>);

struct BadFileCase {
    const char* name;
    Spoil spoil;  // null: no file at all
};

std::vector<unsigned char> cutAt(std::vector<unsigned char> bytes, size_t length)
{
    bytes.resize(length);
    return bytes;
}

std::vector<unsigned char> withIdatByte(std::vector<unsigned char> bytes, size_t offset,
                                        bool fixTheCrc)
{
    Chunk idat = findChunk(bytes, "IDAT");
    bytes[idat.data() + offset] ^= 0x5a;
    if (fixTheCrc)
        fixCrc(bytes, idat);
    return bytes;
}

std::vector<unsigned char> withHeader(std::vector<unsigned char> bytes, uint32_t width,
                                      uint32_t height, int bitDepth)
{
    Chunk ihdr = findChunk(bytes, "IHDR");
    putBigEndian(bytes, ihdr.data(), width);
    putBigEndian(bytes, ihdr.data() + 4, height);
    bytes[ihdr.data() + 8] = static_cast<unsigned char>(bitDepth);
    fixCrc(bytes, ihdr);
    return bytes;
}

const BadFileCase badFileCases[] = {
    {"missing", nullptr},
    {"empty", [](std::vector<unsigned char>) { return std::vector<unsigned char>(); }},
    {"text", [](std::vector<unsigned char>) {
         std::string text = "this is not a picture\n";
         return std::vector<unsigned char>(text.begin(), text.end());
     }},
    {"signatureOnly", [](std::vector<unsigned char> b) { return cutAt(b, 8); }},
    {"cutInHeader", [](std::vector<unsigned char> b) { return cutAt(b, 20); }},
    {"cutAfterHeader", [](std::vector<unsigned char> b) { return cutAt(b, 33); }},
    {"cutInImageData", [](std::vector<unsigned char> b) {
         Chunk idat = findChunk(b, "IDAT");
         return cutAt(b, idat.data() + idat.length / 2);
     }},
    {"cutBeforeEnd", [](std::vector<unsigned char> b) { return cutAt(b, b.size() - 12); }},
    {"cutInLastByte", [](std::vector<unsigned char> b) { return cutAt(b, b.size() - 1); }},
    {"badImageDataCrc", [](std::vector<unsigned char> b) { return withIdatByte(b, 500, false); }},
    {"badZlibHeader", [](std::vector<unsigned char> b) { return withIdatByte(b, 0, true); }},
    {"corruptDeflateData", [](std::vector<unsigned char> b) { return withIdatByte(b, 500, true); }},
    {"badZlibChecksum", [](std::vector<unsigned char> b) {
         Chunk last = chunksOf(b, "IDAT").back();
         b[last.crc() - 1] ^= 0x01;  // the stream's closing Adler-32
         fixCrc(b, last);
         return b;
     }},
    {"badHeaderCrc", [](std::vector<unsigned char> b) {
         b[findChunk(b, "IHDR").crc()] ^= 1;
         return b;
     }},
    {"hugeDimensions",
     [](std::vector<unsigned char> b) { return withHeader(b, 100000, 100000, 8); }},
    {"justOverPixelLimit",
     [](std::vector<unsigned char> b) { return withHeader(b, 8192, 8193, 8); }},
    {"zeroWidth", [](std::vector<unsigned char> b) { return withHeader(b, 0, 64, 8); }},
    {"invalidBitDepth", [](std::vector<unsigned char> b) { return withHeader(b, 64, 64, 3); }},
};

void PrintTo(const BadFileCase& c, std::ostream* out) { *out << c.name; }

class PngBadFileTest : public PngTextureTest, public ::testing::WithParamInterface<BadFileCase> {
protected:
    // Writes the unspoilt file as valid.png beside the spoilt one.
    std::string badFile()
    {
        std::string name = file(std::string("bad-") + GetParam().name + ".png");
        std::vector<unsigned char> valid = validFile(file("valid.png"));
        if (GetParam().spoil != nullptr)
            writeBytes(name, GetParam().spoil(valid));
        return name;
    }
};

TEST_P(PngBadFileTest, ReturnsZeroAndLeavesNothingBehind)
{
    std::string path = badFile();
    GLuint bound = keep(bindDefault(file("valid.png")));
    ASSERT_NE(bound, 0u) << "the unspoilt file loads";
    GLuint before = 0;
    glGenTextures(1, &before);
    glDeleteTextures(1, &before);
    PngInfo info{7, 7, 7, true};

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    GLuint texture = bindDefault(path, &info);
    std::string printed = testing::internal::GetCapturedStdout() +
                          testing::internal::GetCapturedStderr();

    EXPECT_EQ(texture, 0u);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), GLint(bound)) << "binding untouched";
    // Mesa hands out names in rising order and a driver that reuses freed
    // names gives the same one again: either way one more than the probe at
    // most, and a name taken and bound in between would be a texture.
    GLuint after = 0;
    glGenTextures(1, &after);
    glDeleteTextures(1, &after);
    EXPECT_LE(after, before + 1) << "a texture name was taken";
    for (GLuint name = before; name <= after; ++name)
        EXPECT_FALSE(glIsTexture(name)) << "texture " << name << " left behind";
    EXPECT_EQ(info.width, 7u) << "info is written only on success";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(PngBadFileTest, DecodedAheadStillReturnsZeroSilently)
{
    std::string path = badFile();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    PngPrefetch ahead = pngPrefetch({path});
    PngImage decoded;
    bool handedOut = ahead.take(path, decoded);
    GLuint texture = bindDefault(path);
    std::string printed = testing::internal::GetCapturedStdout() +
                          testing::internal::GetCapturedStderr();
    EXPECT_FALSE(handedOut) << "a failed decode is not kept";
    EXPECT_EQ(texture, 0u);
    EXPECT_EQ(printed, "");
}

INSTANTIATE_TEST_SUITE_P(Failures, PngBadFileTest, ::testing::ValuesIn(badFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(PngTextureTest, OversizedHeaderIsRefusedBeforeAnyPixelMemory)
{
    // Just past the limit the pixels would take 256 MB; the header alone
    // must be enough to refuse.
    std::string path = file("oversized.png");
    writeBytes(path, withHeader(validFile(file("valid.png")), 8192, 8193, 8));
    long peakBefore = peakResidentKilobytes();
    EXPECT_EQ(bindDefault(path), 0u);
    EXPECT_LT(peakResidentKilobytes() - peakBefore, 64 * 1024);
}

TEST_F(PngTextureTest, DirectoryIsNotAnImage)
{
    EXPECT_EQ(bindDefault(directory.string()), 0u);
    EXPECT_EQ(pngBind(nullptr, pngBuildMipmaps, pngKeepAlpha, nullptr, GL_CLAMP, GL_LINEAR,
                      GL_LINEAR), 0u);
}

TEST_F(PngTextureTest, FailedLoadsGiveBackAllTheirMemory)
{
    std::vector<unsigned char> valid = validFile(file("valid.png"));
    std::vector<std::string> paths;
    for (const BadFileCase& c : badFileCases) {
        paths.push_back(file(std::string("leak-") + c.name + ".png"));
        if (c.spoil != nullptr)
            writeBytes(paths.back(), c.spoil(valid));
    }
    // Once first, so that anything the C library sets up on first use
    // (stdio, the environment) is in place before counting.
    for (const std::string& path : paths)
        ASSERT_EQ(bindDefault(path), 0u) << path;

    size_t before = mallinfo2().uordblks;
    int loaded = 0;
    for (int round = 0; round < 20; ++round)
        for (const std::string& path : paths)
            loaded += bindDefault(path) != 0;
    size_t after = mallinfo2().uordblks;
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(after, before) << "bytes still allocated after " << 20 * paths.size()
                             << " failed loads";
}

// ---- Decoding ahead ----

std::vector<TextureLevel> everyLevel(GLuint texture)
{
    std::vector<TextureLevel> levels;
    for (int level = 0;; ++level) {
        TextureLevel read = readLevel(texture, level);
        if (read.width == 0)
            return levels;
        levels.push_back(read);
    }
}

class PngPrefetchTest : public PngTextureTest, public testing::WithParamInterface<const char*> {};

// The game's own pictures: an opaque screen and a sprite with alpha.
TEST_P(PngPrefetchTest, DecodedAheadGivesTheSameTextureAndIsTakenOnce)
{
    std::string path = sourcePath(GetParam());
    GLuint direct = keep(bindDefault(path));
    GLint directFormat = levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT);
    ASSERT_NE(direct, 0u);

    PngPrefetch prefetch = pngPrefetch({path});
    PngImage decoded;
    ASSERT_TRUE(prefetch.take(path, decoded));
    PngInfo info{};
    GLuint ahead = keep(bindDecoded(path, std::move(decoded), pngBuildMipmaps, &info));
    ASSERT_NE(ahead, 0u);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), directFormat);
    std::vector<TextureLevel> expected = everyLevel(direct);
    std::vector<TextureLevel> got = everyLevel(ahead);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t level = 0; level < got.size(); ++level) {
        EXPECT_EQ(got[level].width, expected[level].width) << "level " << level;
        EXPECT_TRUE(got[level].texels == expected[level].texels) << "level " << level;
    }
    EXPECT_GT(info.width, 0u);

    EXPECT_FALSE(prefetch.take(path, decoded)) << "the decode is handed out once";
}

INSTANTIATE_TEST_SUITE_P(GamePictures, PngPrefetchTest,
                         ::testing::Values("images/titlescreen.png", "images/rock3.png"),
                         [](const auto& info) {
                             return fs::path(info.param).stem().string();
                         });

TEST_F(PngTextureTest, DecodedAheadPictureWiderThanTheGlAllowsIsShrunkToTheLimit)
{
    // Decoded ahead with no limit known, so pngBind must decode it again.
    const int maxSide = glInteger(GL_MAX_TEXTURE_SIZE);
    const unsigned width = unsigned(maxSide) + 1;
    PngPicture wide{width, 1, PNG_COLOR_TYPE_GRAY, 8, std::vector<Rgba>(width, grey(90))};
    std::string path = written("wide-ahead", wide);
    PngPrefetch prefetch = pngPrefetch({path});
    PngImage decoded;
    ASSERT_TRUE(prefetch.take(path, decoded));
    GLuint texture = keep(bindDecoded(path, std::move(decoded), 0));
    ASSERT_NE(texture, 0u);
    TextureLevel level = readLevel(texture, 0);
    EXPECT_EQ(level.width, maxSide);
    EXPECT_EQ(level.at(maxSide - 1, 0), grey(90));
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0) << "mipmap 0 uploads only the full level";
}

TEST_F(PngTextureTest, DecodedAheadWithoutMipmapsUploadsOnlyTheFullLevel)
{
    std::string path = written("ahead-single", threeByTwo(PNG_COLOR_TYPE_RGB, 8, colours));
    PngPrefetch prefetch = pngPrefetch({path});
    PngImage decoded;
    ASSERT_TRUE(prefetch.take(path, decoded));
    GLuint texture = keep(bindDecoded(path, std::move(decoded), 0));
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(readLevel(texture, 0).width, 4);
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0);
}

TEST(PngPrefetch, PathNeverDecodedAheadIsNotHandedOut)
{
    PngPrefetch prefetch = pngPrefetch({sourcePath("images/rock3.png")});
    PngImage image;
    EXPECT_FALSE(prefetch.take("images/never-prefetched.png", image));
    EXPECT_TRUE(image.levels.empty());
    EXPECT_FALSE(PngPrefetch{}.take("images/never-prefetched.png", image));
}

}  // namespace
