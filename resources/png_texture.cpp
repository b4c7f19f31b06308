#include "resources/png_texture.h"

#include <utility>
#include <vector>

namespace {

// Bounds the draining of earlier GL errors, which would never end without a
// current context on some drivers.
constexpr int maxStaleGlErrors = 32;

struct TextureParameters {
    GLint internalFormat;  // GL_RGB or GL_RGBA
    GLint wrap;
    GLint minFilter;
    GLint magFilter;
};

bool glAcceptsSize(const PngLevel& level, GLint internalFormat)
{
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, internalFormat, GLsizei(level.width),
                 GLsizei(level.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    return width != 0;
}

// Errors left by earlier calls are not the upload's; cleared so that the
// check after it sees only its own.
void clearStaleGlErrors()
{
    int drained = 0;
    while (drained < maxStaleGlErrors && glGetError() != GL_NO_ERROR)
        ++drained;
}

// Rows go up in memory order, top row first, so the top of the picture lies
// at t = 0. The unpack state is the default for the upload and restored
// after. False when the GL could not take the images (out of memory).
bool uploadLevels(const std::vector<PngLevel>& levels, GLint internalFormat)
{
    clearStaleGlErrors();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    // Smallest level first: Mesa sizes a texture's storage from the first
    // image it gets, and a full-size level 0 first would get room for that
    // level only, so the next level would make it allocate the whole chain
    // again and copy it.
    for (size_t level = levels.size(); level-- > 0;)
        glTexImage2D(GL_TEXTURE_2D, GLint(level), internalFormat, GLsizei(levels[level].width),
                     GLsizei(levels[level].height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     levels[level].rgba.data());
    glPopClientAttrib();
    return glGetError() == GL_NO_ERROR;
}

void setParameters(const TextureParameters& parameters)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, parameters.wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, parameters.wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, parameters.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, parameters.magFilter);
}

// Creates the texture, leaves it bound and returns it; 0 when the GL refuses
// it, with no texture left behind and the earlier binding back in place.
GLuint createTexture(const std::vector<PngLevel>& levels, const TextureParameters& parameters)
{
    if (!glAcceptsSize(levels.front(), parameters.internalFormat))
        return 0;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0)
        return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    if (!uploadLevels(levels, parameters.internalFormat)) {
        glDeleteTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        return 0;
    }
    setParameters(parameters);
    return texture;
}

// 0 without a current context.
unsigned largestTextureSide()
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side > 0 ? unsigned(side) : 0;
}

bool fitsSide(const PngLevel& level, unsigned maxSide)
{
    return level.width <= maxSide && level.height <= maxSide;
}

GLuint createTextureFrom(const PngImage& image, int transparency, PngInfo* info, int wrap,
                         int minFilter, int magFilter)
{
    bool keepAlpha = image.info.alpha && transparency == pngKeepAlpha;
    TextureParameters parameters{keepAlpha ? GL_RGBA : GL_RGB, wrap, minFilter, magFilter};
    GLuint texture = createTexture(image.levels, parameters);
    if (texture != 0 && info != nullptr)
        *info = image.info;
    return texture;
}

}  // namespace

GLuint pngBind(const char* path, int mipmap, int transparency, PngInfo* info, int wrap,
               int minFilter, int magFilter)
{
    unsigned maxSide = largestTextureSide();
    if (path == nullptr || maxSide == 0)
        return 0;
    PngImage image;
    if (!pngDecodeFile(path, mipmap == pngBuildMipmaps, maxSide, image.levels, image.info))
        return 0;
    return createTextureFrom(image, transparency, info, wrap, minFilter, magFilter);
}

GLuint pngBindDecoded(const char* path, PngImage decoded, int mipmap, int transparency,
                      PngInfo* info, int wrap, int minFilter, int magFilter)
{
    unsigned maxSide = largestTextureSide();
    if (decoded.levels.empty() || !fitsSide(decoded.levels.front(), maxSide))
        return pngBind(path, mipmap, transparency, info, wrap, minFilter, magFilter);
    if (mipmap != pngBuildMipmaps)
        decoded.levels.resize(1);
    return createTextureFrom(decoded, transparency, info, wrap, minFilter, magFilter);
}
