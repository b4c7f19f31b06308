#include <gtest/gtest.h>

#include <GL/gl.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/camera.h"
#include "app/game_flow.h"
#include "resources/screen_images.h"
#include "resources/sprite_bank.h"
#include "tests/gl_fixture.h"
#include "world/shared_state.h"

namespace {

// Each screen is drawn as a plain white square (its file does not exist), over
// a magenta clear, so the pixels show exactly where the rectangle lands.
class ScreenDraws : public GlTest {
protected:
    ScreenImages saved;

    void SetUp() override
    {
        GlTest::SetUp();
        auto& screens = ScreenImages::instance();
        saved = screens;
        int32_t texture = -1;
        int32_t plainSquare = -1;
        buildSpriteList(plainSquare, texture, "./no-such-dir/none.png");
        screens.backgroundList = plainSquare;
        screens.titleList = plainSquare;
        screens.toyInstructionsList = plainSquare;
        screens.gameInstructionsList = plainSquare;
        screens.choiceList = plainSquare;
        screens.setRect(75, 50, 0, -50);
        Camera::instance().reshape(windowWidth, windowHeight);
        glDisable(GL_DEPTH_TEST);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        ScreenImages::instance() = saved;
        gameState = Title;
    }

    static bool isWhite(const std::vector<unsigned char>& pixels, int x, int y)
    {
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * windowWidth + x) * 4];
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
    static bool isMagenta(const std::vector<unsigned char>& pixels, int x, int y)
    {
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * windowWidth + x) * 4];
        return p[0] == 255 && p[1] == 0 && p[2] == 255;
    }
    static std::vector<unsigned char> window() { return readPixels(0, 0, windowWidth, windowHeight); }
};

TEST_F(ScreenDraws, BackgroundCoversExactlyTheWindow)
{
    ScreenImages::instance().drawBackground();
    auto pixels = window();
    int notWhite = 0;
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x)
            notWhite += !isWhite(pixels, x, y);
    EXPECT_EQ(notWhite, 0);
}

TEST_F(ScreenDraws, FractionalSidesAreTruncatedAboutTheExactMidpoint)
{
    // 99.9 wide is drawn 99 wide centred on x = -0.05: from -49.55 to 49.45,
    // that is window pixels 4.6 to 1018.4.
    ScreenImages::instance().setRect(75, 49.9, 0, -50);
    ScreenImages::instance().drawBackground();
    auto pixels = window();
    const int row = windowHeight / 2;
    EXPECT_TRUE(isMagenta(pixels, 3, row));
    EXPECT_TRUE(isWhite(pixels, 6, row));
    EXPECT_TRUE(isWhite(pixels, 1017, row));
    EXPECT_TRUE(isMagenta(pixels, 1020, row));
}

TEST_F(ScreenDraws, ReversedEdgesDrawTheSamePicture)
{
    auto& screens = ScreenImages::instance();
    screens.setRect(60, 30, 10, -20);
    screens.drawScreen(ScreenImage::Title);
    auto upright = window();
    glClear(GL_COLOR_BUFFER_BIT);
    screens.setRect(10, -20, 60, 30);
    screens.drawScreen(ScreenImage::Title);
    EXPECT_EQ(window(), upright);
    EXPECT_FALSE(isWhite(upright, 0, 0));
    EXPECT_TRUE(isWhite(upright, 512, 384));
}

TEST_F(ScreenDraws, EachDrawLeavesTexturingOffAndTheColourWhite)
{
    const auto& screens = ScreenImages::instance();
    const std::tuple<const char*, std::function<void()>, bool> draws[] = {
        {"background", [&] { screens.drawBackground(); }, true},
        {"title", [&] { screens.drawScreen(ScreenImage::Title); }, false},
        {"choice", [&] { screens.drawScreen(ScreenImage::Choice); }, false},
    };
    for (const auto& [name, draw, blends] : draws) {
        glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
        int depth = glInteger(GL_MODELVIEW_STACK_DEPTH);
        draw();
        EXPECT_FALSE(glEnabled(GL_TEXTURE_2D)) << name;
        EXPECT_FALSE(glEnabled(GL_BLEND)) << name;
        EXPECT_FALSE(glEnabled(GL_ALPHA_TEST)) << name;
        EXPECT_EQ(glColor(), (std::vector<float>{1, 1, 1, 1})) << name;
        EXPECT_EQ(glInteger(GL_MODELVIEW_STACK_DEPTH), depth) << name;
        if (blends) {
            EXPECT_EQ(glInteger(GL_BLEND_SRC), GL_SRC_ALPHA) << name;
            EXPECT_EQ(glInteger(GL_ALPHA_TEST_FUNC), GL_GREATER) << name;
        }
    }
}

// A 1 x 1 texture of one colour, so a picture can be told by its pixels.
int32_t plainTexture(unsigned char r, unsigned char g, unsigned char b)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char texel[3] = {r, g, b};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return static_cast<int32_t>(texture);
}

int32_t listShowing(int32_t texture)
{
    int32_t list = -1;
    buildSpriteList(list, texture, "./no-such-dir/never-read.png");
    return list;
}

// Outside play each state shows its own image; in play and at the game over
// none is drawn (the playfield is).
TEST_F(ScreenDraws, EachStateOutsidePlayShowsItsImage)
{
    auto& screens = ScreenImages::instance();
    screens.toyInstructionsList = listShowing(plainTexture(255, 0, 0));
    screens.gameInstructionsList = listShowing(plainTexture(0, 255, 0));
    screens.choiceList = listShowing(plainTexture(0, 0, 255));
    screens.titleList = listShowing(plainTexture(255, 255, 0));
    struct Case {
        GameState state;
        unsigned char r, g, b;  // centre pixel afterwards
    };
    const Case cases[] = {{ToyInstructions, 255, 0, 0}, {GameInstructions, 0, 255, 0},
                          {Choice, 0, 0, 255},          {Title, 255, 255, 0},
                          {Game, 255, 0, 255},          {Toy, 255, 0, 255},
                          {GameOver, 255, 0, 255}};
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        int depth = glInteger(GL_MODELVIEW_STACK_DEPTH);
        if (std::optional<ScreenImage> screen = screenShownIn(c.state))
            screens.drawScreen(*screen);
        auto centre = readPixels(512, 384, 1, 1);
        EXPECT_EQ((std::vector<unsigned char>{centre[0], centre[1], centre[2]}),
                  (std::vector<unsigned char>{c.r, c.g, c.b}))
            << "state " << c.state;
        EXPECT_EQ(glInteger(GL_MODELVIEW_STACK_DEPTH), depth);
        EXPECT_FALSE(glEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(glColor(), (std::vector<float>{1, 1, 1, 1}));
    }
}

// A 2 x 2 picture of four colours, top row first: red, green; blue, yellow;
// in a file made for it alone.
std::string writeFourColourPng()
{
    const unsigned char rows[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    std::string path = ::testing::TempDir() + "orbivane_four_colours_XXXXXX.png";
    int file = mkstemps(path.data(), 4);
    EXPECT_GE(file, 0) << path;
    close(file);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, rows, 0, nullptr), 0)
        << image.message;
    return path;
}

// Each screen shows its file upright and unmirrored: the picture's top left
// quarter in the window's top left, and so on.
TEST_F(ScreenDraws, ImagesAreDrawnUprightAndUnmirrored)
{
    int32_t texture = -1;
    int32_t fourColours = -1;
    std::string picture = writeFourColourPng();
    buildSpriteList(fourColours, texture, picture.c_str());
    std::remove(picture.c_str());
    auto& screens = ScreenImages::instance();
    const std::tuple<const char*, int32_t*, std::function<void()>> draws[] = {
        {"background", &screens.backgroundList, [&] { screens.drawBackground(); }},
        {"title", &screens.titleList, [&] { screens.drawScreen(ScreenImage::Title); }},
        {"choice", &screens.choiceList, [&] { screens.drawScreen(ScreenImage::Choice); }},
    };
    struct Quadrant {
        const char* name;
        int x, y;  // window pixel at the quadrant's centre, rows counted from the top
        unsigned char r, g, b;
    };
    const Quadrant quadrants[] = {
        {"top left", 256, 192, 255, 0, 0},
        {"top right", 768, 192, 0, 255, 0},
        {"bottom left", 256, 576, 0, 0, 255},
        {"bottom right", 768, 576, 255, 255, 0},
    };
    for (const auto& [name, list, draw] : draws) {
        *list = fourColours;
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        auto pixels = window();
        for (const auto& q : quadrants) {
            // Sampled a hair off the texel centre, so allow a step of blending.
            const unsigned char* p =
                &pixels[(static_cast<size_t>(windowHeight - 1 - q.y) * windowWidth + q.x) * 4];
            EXPECT_NEAR(p[0], q.r, 2) << name << ", " << q.name;
            EXPECT_NEAR(p[1], q.g, 2) << name << ", " << q.name;
            EXPECT_NEAR(p[2], q.b, 2) << name << ", " << q.name;
        }
    }
}

// A decode made ahead of a one-texel picture of one colour, as the worker
// of a prefetch hands it over.
std::future<std::optional<PngImage>> decodedAheadAs(unsigned char r, unsigned char g,
                                                    unsigned char b)
{
    PngImage image;
    image.info = PngInfo{1, 1, 24, false};
    image.levels.push_back(PngLevel{1, 1, {r, g, b, 255}});
    std::promise<std::optional<PngImage>> decode;
    decode.set_value(std::move(image));
    return decode.get_future();
}

// The loading uploads the decodes it is given in place of reading the files:
// here the title and the choice are given pictures of their own colour, and
// the other screens, given nothing, are read from their files. Each decode
// is used up by the loading.
TEST_F(ScreenDraws, LoadingShowsTheDecodesItIsGivenAndReadsTheRest)
{
    auto& screens = ScreenImages::instance();
    for (int32_t* list : {&screens.backgroundList, &screens.titleList, &screens.choiceList,
                          &screens.toyInstructionsList, &screens.gameInstructionsList})
        *list = -1;
    PngPrefetch decodedAhead;
    decodedAhead.pending["./images/titlescreen.png"] = decodedAheadAs(255, 0, 0);
    decodedAhead.pending["./images/choicescreen.png"] = decodedAheadAs(0, 0, 255);
    screens.loadTitle(decodedAhead);
    screens.loadOthers(decodedAhead);
    EXPECT_TRUE(decodedAhead.pending.empty());

    struct Case {
        ScreenImage screen;
        unsigned char r, g, b;  // centre pixel
    };
    for (const Case& c : {Case{ScreenImage::Title, 255, 0, 0}, Case{ScreenImage::Choice, 0, 0, 255}}) {
        glClear(GL_COLOR_BUFFER_BIT);
        screens.drawScreen(c.screen);
        auto centre = readPixels(512, 384, 1, 1);
        EXPECT_EQ((std::vector<unsigned char>{centre[0], centre[1], centre[2]}),
                  (std::vector<unsigned char>{c.r, c.g, c.b}))
            << "screen " << static_cast<int>(c.screen);
    }
    const int32_t fromFiles[] = {screens.backgroundList, screens.toyInstructionsList,
                                 screens.gameInstructionsList};
    for (int32_t list : fromFiles) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glCallList(static_cast<GLuint>(list));
        GLint texture = glInteger(GL_TEXTURE_BINDING_2D);
        EXPECT_GT(texture, 0) << "list " << list << " binds a texture read from its file";
    }
    EXPECT_EQ(screens.textures.size(), 5u);
    screens.release();
}

}  // namespace
