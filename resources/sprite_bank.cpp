#include "resources/sprite_bank.h"

#include <GL/gl.h>

#include <utility>

#include "resources/png_texture.h"

namespace {

constexpr int rockSpriteCount = 5;

// Every sprite and screen image: the whole mipmap chain, the image's own
// alpha, clamped, filtered linearly both ways.
constexpr int spriteMipmaps = pngBuildMipmaps;
constexpr int spriteTransparency = pngKeepAlpha;
constexpr GLint spriteWrap = GL_CLAMP;
constexpr GLint spriteFilter = GL_LINEAR;

void loadTextureOnce(int32_t& texture, const char* path)
{
    if (texture >= 0)
        return;
    texture = loadSpriteTexture(path);
}

void compileSpriteQuad(int32_t list, int32_t texture)
{
    glNewList(static_cast<GLuint>(list), GL_COMPILE);
    if (texture >= 0)
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    drawSpriteQuad();
    glEndList();
}

void buildSprite(int32_t& list, const char* path)
{
    int32_t texture = -1;
    buildSpriteList(list, texture, path);
}

}  // namespace

int32_t loadSpriteTexture(const char* path)
{
    return static_cast<int32_t>(pngBind(path, spriteMipmaps, spriteTransparency, nullptr,
                                        spriteWrap, spriteFilter, spriteFilter));
}

// Counter-clockwise seen from +z so it survives back-face culling; the
// image's top row (t = 0) along the top edge.
void drawSpriteQuad()
{
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-0.5f, -0.5f);
    glTexCoord2f(1, 1);
    glVertex2f(0.5f, -0.5f);
    glTexCoord2f(1, 0);
    glVertex2f(0.5f, 0.5f);
    glTexCoord2f(0, 0);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
}

void buildSpriteList(int32_t& list, int32_t& texture, const char* path)
{
    if (list >= 0)
        return;
    // The texture is uploaded before the list is opened, so the upload is
    // not recorded into the list.
    loadTextureOnce(texture, path);
    list = static_cast<int32_t>(glGenLists(1));
    compileSpriteQuad(list, texture);
}

int32_t spriteTextureFromDecode(const char* path, PngImage decoded)
{
    return static_cast<int32_t>(pngBindDecoded(path, std::move(decoded), spriteMipmaps,
                                               spriteTransparency, nullptr, spriteWrap,
                                               spriteFilter, spriteFilter));
}

void beginSpriteDrawing()
{
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glMatrixMode(GL_MODELVIEW);
}

void endSpriteDrawing()
{
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
}

SpriteBank::SpriteBank()
{
    buildSprite(red, "images/red.png");
    buildSprite(blue, "images/blue.png");
    buildSprite(green, "images/green.png");
    buildSprite(gray, "images/gray.png");
    buildSprite(white, "images/white.png");
    buildSprite(black, "images/black.png");
    buildSprite(particle, "images/particle.png");
    buildSprite(mass, "images/mass.png");
    buildSprite(field, "images/field.png");
    buildSprite(disk, "images/disk.png");
    buildSprite(splosion, "images/splosion.png");
    buildSprite(selector, "images/selector.png");

    // Separate one-list allocations need not be consecutive, so the five rock
    // lists are reserved at once and each is compiled into its reserved id.
    static const char* const rockPaths[rockSpriteCount] = {
        "images/rock1.png", "images/rock2.png", "images/rock3.png",
        "images/rock4.png", "images/rock5.png"};
    int32_t* const rockSlots[rockSpriteCount] = {&rock1, &rock2, &rock3, &rock4, &rock5};
    int32_t firstRock = static_cast<int32_t>(glGenLists(rockSpriteCount));
    for (int i = 0; i < rockSpriteCount; ++i) {
        int32_t texture = -1;
        loadTextureOnce(texture, rockPaths[i]);
        *rockSlots[i] = firstRock + i;
        compileSpriteQuad(*rockSlots[i], texture);
    }

    buildSprite(goal, "images/goal.png");
}
