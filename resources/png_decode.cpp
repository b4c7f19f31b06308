#include "resources/png_decode.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr unsigned texelBytes = 4;       // every image is expanded to 8-bit RGBA
constexpr size_t pngSignatureBytes = 8;  // the fixed start of every PNG file

// A file without a gAMA chunk is taken as made for a PC display of gamma
// 2.2, what most PNG files without one are made on.
constexpr double assumedFileGamma = 1.0 / 2.2;
// A VIEWING_GAMMA outside this range (or not a number) counts as unset;
// libpng itself refuses a gamma that is not positive.
constexpr double minViewingGamma = 0.01;
constexpr double maxViewingGamma = 100.0;

// The decoded picture and every level made from it share one layout.
using Image = PngLevel;

// Owns libpng's state. It lives in a frame that never calls setjmp, so a
// libpng error (a longjmp out of a reading function) cannot skip its
// release; the reading functions themselves own nothing.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    ~PngReader()
    {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A bad file is an ordinary outcome here (the caller draws an untextured
// square), so libpng must not print.
[[noreturn]] void silentPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void silentPngWarning(png_structp, png_const_charp) {}

bool openReader(PngReader& reader, std::FILE* file)
{
    png_byte signature[pngSignatureBytes];
    if (std::fread(signature, 1, pngSignatureBytes, file) != pngSignatureBytes)
        return false;
    if (png_sig_cmp(signature, 0, pngSignatureBytes) != 0)
        return false;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, silentPngError,
                                        silentPngWarning);
    if (reader.png == nullptr)
        return false;
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr)
        return false;
    png_init_io(reader.png, file);
    png_set_sig_bytes(reader.png, pngSignatureBytes);
    return true;
}

// 0 when VIEWING_GAMMA is unset or unusable: then no gamma change at all.
double viewingGamma()
{
    const char* text = std::getenv("VIEWING_GAMMA");
    if (text == nullptr)
        return 0;
    char* end = nullptr;
    double gamma = std::strtod(text, &end);
    if (end == text || !(gamma >= minViewingGamma && gamma <= maxViewingGamma))
        return 0;
    return gamma;
}

bool fileHasAlpha(png_structp png, png_infop info)
{
    return (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
           png_get_valid(png, info, PNG_INFO_tRNS) != 0;
}

// Asks libpng for 8-bit RGBA rows whatever the file holds: palettes, low bit
// depths and tRNS expanded, 16 bits scaled down, grey widened to RGB, opaque
// images given an alpha of 255. One layout keeps resampling simple.
void requestRgba8(png_structp png, png_infop info, double screenGamma)
{
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (!fileHasAlpha(png, info))
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    if (screenGamma > 0) {
        double fileGamma = assumedFileGamma;
        png_get_gAMA(png, info, &fileGamma);
        png_set_gamma(png, screenGamma, fileGamma);
    }
}

// Reads the header, refuses absurd sizes and sets up the conversion. Holds a
// setjmp, so it keeps nothing that needs releasing: all lives in the callers.
bool readHeader(PngReader& reader, PngInfo& fileInfo, double screenGamma)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_read_info(reader.png, reader.info);
    fileInfo.width = png_get_image_width(reader.png, reader.info);
    fileInfo.height = png_get_image_height(reader.png, reader.info);
    fileInfo.depth = png_get_bit_depth(reader.png, reader.info) *
                     png_get_channels(reader.png, reader.info);
    fileInfo.alpha = fileHasAlpha(reader.png, reader.info);
    if (static_cast<uint64_t>(fileInfo.width) * fileInfo.height > pngMaxImagePixels)
        return false;
    requestRgba8(reader.png, reader.info, screenGamma);
    png_read_update_info(reader.png, reader.info);
    return png_get_rowbytes(reader.png, reader.info) ==
           static_cast<size_t>(fileInfo.width) * texelBytes;
}

// Reads every row and the rest of the file, so a cut or a corrupt chunk
// anywhere fails the load. Holds a setjmp: the rows belong to the caller.
bool readRows(PngReader& reader, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_read_image(reader.png, rows);
    png_read_end(reader.png, nullptr);
    return true;
}

// The texture side for an image side: the next power of two up, so no row or
// column of the picture is lost; a 1024 x 768 screen keeps all 768 rows in
// 1024 instead of being squeezed into 512. Larger than the GL allows, the
// largest side it takes.
unsigned textureSide(unsigned side, unsigned maxSide)
{
    unsigned power = 1;
    while (power < side && power < maxSide)
        power <<= 1;
    return power;
}

// Where the width is already a texture side, room for the texture's rows is
// reserved up front: the rows are then added in place, without a second copy
// of the picture in memory.
bool decodePng(std::FILE* file, Image& image, PngInfo& fileInfo, double screenGamma,
               unsigned maxSide)
{
    PngReader reader;
    if (!openReader(reader, file) || !readHeader(reader, fileInfo, screenGamma))
        return false;
    image.width = fileInfo.width;
    image.height = fileInfo.height;
    size_t rowBytes = static_cast<size_t>(image.width) * texelBytes;
    if (textureSide(image.width, maxSide) == image.width)
        image.rgba.reserve(rowBytes * std::max(image.height, textureSide(image.height, maxSide)));
    image.rgba.resize(rowBytes * image.height);
    std::vector<png_bytep> rows(image.height);
    for (unsigned y = 0; y < image.height; ++y)
        rows[y] = image.rgba.data() + rowBytes * y;
    return readRows(reader, rows.data());
}

struct Tap {
    unsigned source;  // pixel index along the axis
    double weight;
};

// Enlarging copies the nearest source pixel: no blended colours, hard edges
// stay hard, and a texture drawn back at the picture's own size (as the
// screens are) takes at least half of every pixel from its own source pixel,
// where interpolating here and again when drawing would blur twice.
// Shrinking (only past the GL's size limit) averages the covered area.
std::vector<std::vector<Tap>> axisTaps(unsigned from, unsigned to)
{
    std::vector<std::vector<Tap>> taps(to);
    double span = static_cast<double>(from) / to;  // source pixels per output pixel
    for (unsigned i = 0; i < to; ++i) {
        if (to >= from) {
            unsigned nearest = static_cast<unsigned>((2ull * i + 1) * from / (2ull * to));
            taps[i].push_back({nearest, 1.0});
            continue;
        }
        double start = i * span;
        double end = start + span;
        for (unsigned s = static_cast<unsigned>(start); s < from && s < end; ++s) {
            double overlap = std::min<double>(end, s + 1) - std::max<double>(start, s);
            taps[i].push_back({s, overlap / span});
        }
    }
    return taps;
}

unsigned char weightedTexel(const unsigned char* base, size_t stride,
                            const std::vector<Tap>& taps)
{
    if (taps.size() == 1)
        return base[taps.front().source * stride];
    double sum = 0;
    for (const Tap& tap : taps)
        sum += tap.weight * base[tap.source * stride];
    return static_cast<unsigned char>(std::min(sum + 0.5, 255.0));
}

Image blankImage(unsigned width, unsigned height)
{
    return {width, height, std::vector<unsigned char>(size_t(width) * height * texelBytes)};
}

Image resampleWidth(const Image& from, unsigned width)
{
    Image to = blankImage(width, from.height);
    auto taps = axisTaps(from.width, width);
    bool nearest = width >= from.width;
    for (unsigned y = 0; y < to.height; ++y) {
        const unsigned char* row = &from.rgba[size_t(y) * from.width * texelBytes];
        unsigned char* out = &to.rgba[size_t(y) * width * texelBytes];
        for (unsigned x = 0; x < width; ++x) {
            if (nearest) {
                std::memcpy(out + x * texelBytes, row + taps[x].front().source * texelBytes,
                            texelBytes);
                continue;
            }
            for (unsigned c = 0; c < texelBytes; ++c)
                out[x * texelBytes + c] = weightedTexel(row + c, texelBytes, taps[x]);
        }
    }
    return to;
}

// Enlarging the height copies whole rows, in place: from the last row up,
// each takes its nearest source row, which lies at or above it and so has
// not been overwritten yet.
void stretchRowsInPlace(Image& image, unsigned height)
{
    auto taps = axisTaps(image.height, height);
    size_t rowBytes = size_t(image.width) * texelBytes;
    image.rgba.resize(rowBytes * height);
    for (unsigned y = height; y-- > 0;) {
        unsigned source = taps[y].front().source;
        if (source != y)
            std::memcpy(&image.rgba[y * rowBytes], &image.rgba[source * rowBytes], rowBytes);
    }
    image.height = height;
}

Image resampleHeight(const Image& from, unsigned height)
{
    Image to = blankImage(from.width, height);
    auto taps = axisTaps(from.height, height);
    size_t rowBytes = size_t(from.width) * texelBytes;
    for (unsigned y = 0; y < height; ++y)
        for (size_t i = 0; i < rowBytes; ++i)
            to.rgba[y * rowBytes + i] = weightedTexel(&from.rgba[i], rowBytes, taps[y]);
    return to;
}

Image toTextureSize(Image image, unsigned maxSide)
{
    unsigned width = textureSide(image.width, maxSide);
    unsigned height = textureSide(image.height, maxSide);
    if (width != image.width)
        image = resampleWidth(image, width);
    if (height > image.height)
        stretchRowsInPlace(image, height);
    else if (height != image.height)
        image = resampleHeight(image, height);
    return image;
}

// Every level but the last few of a chain: each byte the rounded average of
// the same byte in the 2 x 2 texels above it.
void halveBothSides(const Image& above, Image& level)
{
    size_t aboveRow = size_t(above.width) * texelBytes;
    size_t levelRow = size_t(level.width) * texelBytes;
    for (unsigned y = 0; y < level.height; ++y) {
        const unsigned char* top = &above.rgba[2 * y * aboveRow];
        const unsigned char* bottom = top + aboveRow;
        unsigned char* out = &level.rgba[y * levelRow];
        for (size_t i = 0; i < levelRow; ++i) {
            size_t left = (i / texelBytes) * 2 * texelBytes + i % texelBytes;
            unsigned sum = 2u + top[left] + top[left + texelBytes] + bottom[left] +
                           bottom[left + texelBytes];
            out[i] = static_cast<unsigned char>(sum / 4);
        }
    }
}

// The next mipmap level: each texel the rounded average of the 2 x 2 block
// above it, or of the 2 x 1 or 1 x 2 block once one side has reached 1.
Image halfSize(const Image& above)
{
    unsigned blockWidth = above.width > 1 ? 2 : 1;
    unsigned blockHeight = above.height > 1 ? 2 : 1;
    unsigned count = blockWidth * blockHeight;
    Image level = blankImage(above.width / blockWidth, above.height / blockHeight);
    if (count == 4) {
        halveBothSides(above, level);
        return level;
    }
    for (unsigned y = 0; y < level.height; ++y)
        for (unsigned x = 0; x < level.width; ++x)
            for (unsigned c = 0; c < texelBytes; ++c) {
                unsigned sum = count / 2;
                for (unsigned by = 0; by < blockHeight; ++by)
                    for (unsigned bx = 0; bx < blockWidth; ++bx)
                        sum += above.rgba[((size_t(y) * blockHeight + by) * above.width +
                                           x * blockWidth + bx) * texelBytes + c];
                level.rgba[(size_t(y) * level.width + x) * texelBytes + c] =
                    static_cast<unsigned char>(sum / count);
            }
    return level;
}

}  // namespace

bool pngDecodeLevels(std::FILE* file, bool mipmaps, unsigned maxSide,
                     std::vector<PngLevel>& levels, PngInfo& info)
{
    try {
        Image image;
        if (!decodePng(file, image, info, viewingGamma(), maxSide))
            return false;
        levels.push_back(toTextureSize(std::move(image), maxSide));
        while (mipmaps && (levels.back().width > 1 || levels.back().height > 1))
            levels.push_back(halfSize(levels.back()));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool pngDecodeFile(const char* path, bool mipmaps, unsigned maxSide,
                   std::vector<PngLevel>& levels, PngInfo& info)
{
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path, "rb"));
    return file && pngDecodeLevels(file.get(), mipmaps, maxSide, levels, info);
}

