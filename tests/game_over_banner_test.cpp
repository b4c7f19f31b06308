// The game over banner drawn through the game's camera with the real font:
// nothing outside GameOver, both lines at their places in it, and never a
// negative score.

#include "world/game_over_banner.h"

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <vector>

#include "app/camera.h"
#include "resources/bitmap_font.h"
#include "tests/gl_fixture.h"
#include "world/shared_state.h"

namespace {

// The camera shows x from -50 to 50 and y from 0 to 75 on the plane z = 0
// across the 1024 x 768 window.
constexpr double pixelsPerWorldUnit = 10.24;

int pixelX(double worldX) { return static_cast<int>(std::lround((worldX + 50) * pixelsPerWorldUnit)); }
int pixelY(double worldY) { return static_cast<int>(std::lround(worldY * pixelsPerWorldUnit)); }

bool inked(const std::vector<unsigned char>& pixels, int x, int y)
{
    return pixels[(static_cast<size_t>(y) * windowWidth + x) * 4] > 127;
}

int inkCount(const std::vector<unsigned char>& pixels, int left, int bottom, int right, int top)
{
    int count = 0;
    for (int y = bottom; y < top; ++y)
        for (int x = left; x < right; ++x)
            count += inked(pixels, x, y);
    return count;
}

int inkCount(const std::vector<unsigned char>& pixels)
{
    return inkCount(pixels, 0, 0, windowWidth, windowHeight);
}

class GameOverBannerTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        static bool initialised = false;
        if (!initialised) {
            BitmapFont::instance().init(sourcePath("fonts/BEWARE__.TTF").c_str(), 48);
            initialised = true;
        }
        Camera::instance().reshape(windowWidth, windowHeight);
        glClearColor(0, 0, 0, 1);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        gameState = GameOver;
        score = 0;
    }

    void TearDown() override
    {
        gameState = Title;
        score = -1;
    }

    // One frame as the display flow draws it: the camera, then the banner.
    std::vector<unsigned char> frame(const std::function<void()>& draw)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Camera::instance().apply();
        draw();
        glFinish();
        return readPixels(0, 0, windowWidth, windowHeight);
    }

    std::vector<unsigned char> bannerFrame() { return frame([] { gameOverBanner.draw(); }); }
};

TEST_F(GameOverBannerTest, DrawsNothingOutsideGameOver)
{
    for (GameState state : {Title, Choice, ToyInstructions, GameInstructions, Game, Toy}) {
        gameState = state;
        EXPECT_EQ(inkCount(bannerFrame()), 0) << "state " << state;
    }
}

// "Game Over!" stands on y = 37.5 from x = -25; the score line on y = 32.5
// from x = -30. The font's capitals are about 4.5 world units tall.
TEST_F(GameOverBannerTest, DrawsBothLinesAtTheirPlacesInGameOver)
{
    std::vector<unsigned char> pixels = bannerFrame();
    int firstBaseline = pixelY(37.5);
    int secondBaseline = pixelY(32.5);
    int firstStart = pixelX(-25);
    int secondStart = pixelX(-30);
    int capHeight = pixelY(4.0);

    EXPECT_GT(inkCount(pixels, firstStart, firstBaseline, firstStart + 300, firstBaseline + capHeight), 1000);
    EXPECT_GT(inkCount(pixels, secondStart, secondBaseline, secondStart + 300, secondBaseline + capHeight / 2),
              1000);
    // The lowest ink is the score line's baseline (no descenders in either
    // line); the leftmost is the score line's start, 5 units left of the first.
    EXPECT_EQ(inkCount(pixels, 0, 0, windowWidth, secondBaseline - 2), 0);
    EXPECT_GT(inkCount(pixels, 0, secondBaseline - 2, windowWidth, secondBaseline + 3), 0);
    EXPECT_EQ(inkCount(pixels, 0, 0, secondStart - 2, windowHeight), 0);
    EXPECT_GT(inkCount(pixels, secondStart - 2, 0, secondStart + 12, windowHeight), 0);
    // Above the score line's capitals only the first line shows, from its own start.
    int aboveScoreLine = secondBaseline + capHeight + 12;
    EXPECT_EQ(inkCount(pixels, 0, aboveScoreLine, firstStart - 2, windowHeight), 0);
    EXPECT_GT(inkCount(pixels, firstStart - 2, aboveScoreLine, firstStart + 12, windowHeight), 0);
}

TEST_F(GameOverBannerTest, ShowsTheTwoTextsWithTheScoreTimesAHundred)
{
    score = 7;
    std::vector<unsigned char> banner = bannerFrame();
    std::vector<unsigned char> expected = frame([] {
        auto& font = BitmapFont::instance();
        glPushMatrix();
        glTranslatef(-25, 37.5f, 0);
        glScalef(0.1f, 0.1f, 0);
        font.print("Game Over!");
        glPopMatrix();
        glPushMatrix();
        glTranslatef(-30, 32.5f, 0);
        glScalef(0.1f, 0.1f, 0);
        font.print("Final Score: 700");
        glPopMatrix();
    });
    EXPECT_GT(inkCount(expected), 0);
    EXPECT_TRUE(banner == expected);
}

// A run that ends in Toy without ever entering Game still has the score -1.
TEST_F(GameOverBannerTest, ANegativeScoreIsShownAsZero)
{
    score = 0;
    std::vector<unsigned char> zero = bannerFrame();
    score = -1;
    std::vector<unsigned char> negative = bannerFrame();
    score = 1;
    std::vector<unsigned char> one = bannerFrame();
    EXPECT_TRUE(negative == zero);
    EXPECT_FALSE(one == zero);
    EXPECT_EQ(score, 1) << "drawing must not change the score";
}

TEST_F(GameOverBannerTest, LeavesTheMatricesAndColourAsItFoundThem)
{
    Camera::instance().apply();
    glColor4f(0.5f, 0.25f, 1, 1);
    int modelviewDepth = glInteger(GL_MODELVIEW_STACK_DEPTH);
    int projectionDepth = glInteger(GL_PROJECTION_STACK_DEPTH);
    std::vector<float> before(16);
    glGetFloatv(GL_MODELVIEW_MATRIX, before.data());
    for (int frame = 0; frame < 3; ++frame)
        gameOverBanner.draw();
    std::vector<float> after(16);
    glGetFloatv(GL_MODELVIEW_MATRIX, after.data());
    EXPECT_EQ(after, before);
    EXPECT_EQ(glInteger(GL_MODELVIEW_STACK_DEPTH), modelviewDepth);
    EXPECT_EQ(glInteger(GL_PROJECTION_STACK_DEPTH), projectionDepth);
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(glColor(), (std::vector<float>{1, 1, 1, 1})) << "the banner leaves its opaque white";
}

}  // namespace
