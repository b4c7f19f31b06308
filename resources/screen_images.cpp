#include "resources/screen_images.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "resources/sprite_bank.h"

namespace {

constexpr const char* backgroundPath = "./images/background.png";
constexpr const char* titlePath = "./images/titlescreen.png";
constexpr const char* toyInstructionsPath = "./images/toyinstructions.png";
constexpr const char* gameInstructionsPath = "./images/gameinstructions.png";
constexpr const char* choicePath = "./images/choicescreen.png";

// Truncated toward zero, then made positive, so reversed edges draw the same
// picture unmirrored.
float placementScale(double from, double to)
{
    return static_cast<float>(std::abs(static_cast<int32_t>(std::trunc(from - to))));
}

void enableOpaqueTexturing()
{
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
}

void disableTexturing()
{
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
}

}  // namespace

ScreenImages& ScreenImages::instance()
{
    static ScreenImages screens;
    return screens;
}

PngPrefetch ScreenImages::prefetch()
{
    return pngPrefetch({titlePath, backgroundPath, toyInstructionsPath, gameInstructionsPath,
                        choicePath});
}

void ScreenImages::loadTitle(PngPrefetch& decodedAhead)
{
    buildScreen(titleList, titlePath, decodedAhead);
}

void ScreenImages::loadOthers(PngPrefetch& decodedAhead)
{
    buildScreen(backgroundList, backgroundPath, decodedAhead);
    buildScreen(toyInstructionsList, toyInstructionsPath, decodedAhead);
    buildScreen(gameInstructionsList, gameInstructionsPath, decodedAhead);
    buildScreen(choiceList, choicePath, decodedAhead);
}

// A screen decoded ahead comes as a texture that buildSpriteList binds
// instead of reading the file.
void ScreenImages::buildScreen(int32_t& list, const char* path, PngPrefetch& decodedAhead)
{
    if (list >= 0)
        return;
    int32_t texture = -1;
    PngImage decoded;
    if (decodedAhead.take(path, decoded))
        texture = spriteTextureFromDecode(path, std::move(decoded));
    buildSpriteList(list, texture, path);
    if (texture >= 0)
        textures.push_back(texture);
}

void ScreenImages::release()
{
    for (int32_t* list : {&choiceList, &gameInstructionsList, &toyInstructionsList, &titleList,
                          &backgroundList}) {
        if (*list >= 0)
            glDeleteLists(static_cast<GLuint>(*list), 1);
        *list = -1;
    }
    for (int32_t texture : textures) {
        GLuint name = static_cast<GLuint>(texture);
        glDeleteTextures(1, &name);
    }
    textures.clear();
}

void ScreenImages::setRect(double newTop, double newRight, double newBottom, double newLeft)
{
    top = newTop;
    right = newRight;
    bottom = newBottom;
    left = newLeft;
}

// A list of -1 (never loaded) is passed over; the placement still happens.
void ScreenImages::drawPlaced(int32_t list) const
{
    float cx = static_cast<float>((right + left) * 0.5);
    float cy = static_cast<float>((bottom + top) * 0.5);
    glPushMatrix();
    glTranslatef(cx, cy, 0);
    glScalef(placementScale(left, right), placementScale(top, bottom), 1);
    if (list >= 0)
        glCallList(static_cast<GLuint>(list));
    glPopMatrix();
}

void ScreenImages::drawBackground() const
{
    beginSpriteDrawing();
    glColor4f(1, 1, 1, 1);
    drawPlaced(backgroundList);
    endSpriteDrawing();
}

void ScreenImages::drawScreen(ScreenImage screen) const
{
    int32_t list = titleList;
    if (screen == ScreenImage::Choice)
        list = choiceList;
    if (screen == ScreenImage::ToyInstructions)
        list = toyInstructionsList;
    if (screen == ScreenImage::GameInstructions)
        list = gameInstructionsList;
    enableOpaqueTexturing();
    drawPlaced(list);
    disableTexturing();
}
