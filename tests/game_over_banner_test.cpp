// The game over banner drawn through the game's camera with the real font:
// nothing outside GameOver, both lines at their places in it, and never a
// negative score.

#include "world/game_over_banner.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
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

// Where a text's ink lies when the font prints it from pen position 0, in
// font pixels, worked out from the font file's own glyph metrics: from the
// left edge of its first inked glyph to the right edge of its last.
struct InkSpan {
    double left = 1e9;
    double right = -1e9;
};

InkSpan inkSpanOf(const std::string& text)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, sourcePath("fonts/BEWARE__.TTF").c_str(), 0, &face), 0);
    FT_Set_Char_Size(face, 48 * 64, 48 * 64, 96, 96);  // the game's 48 points at 96 dpi
    InkSpan span;
    int64_t pen = 0;
    for (char c : text) {
        GlyphImage glyph = rasteriseGlyph(face, static_cast<uint32_t>(c));
        if (glyph.width > 0) {
            span.left = std::min(span.left, double(pen + glyph.left));
            span.right = std::max(span.right, double(pen + glyph.left + glyph.width));
        }
        pen += glyph.advance;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return span;
}

// The inked columns of the window between two rows, as an InkSpan in pixels.
// The rows a little above a line's baseline hold that line's ink alone (the
// lines are 5 world units apart) and every one of its glyphs: the capitals,
// the digits and the exclamation mark at both ends.
InkSpan inkedColumns(const std::vector<unsigned char>& pixels, int bottom, int top)
{
    InkSpan span;
    for (int y = bottom; y < top; ++y)
        for (int x = 0; x < windowWidth; ++x)
            if (inked(pixels, x, y)) {
                span.left = std::min(span.left, double(x));
                span.right = std::max(span.right, double(x + 1));
            }
    return span;
}

// Each line's ink spans its text, printed at a tenth of a world unit per
// font pixel from its start: a score of 7 shows "Final Score: 700". A digit
// is some 30 pixels wide here, so a score shown with a digit too many or too
// few, or not at all, misses the expected span.
TEST_F(GameOverBannerTest, EachLineSpansItsTextWithTheScoreTimesAHundred)
{
    constexpr double worldUnitsPerFontPixel = 0.1;
    constexpr double tolerance = 3;  // pixels: antialiased edges and rounding
    struct Case {
        int32_t score;
        const char* scoreLine;
    };
    const Case cases[] = {{7, "Final Score: 700"}, {0, "Final Score: 0"}, {12, "Final Score: 1200"}};
    const InkSpan firstText = inkSpanOf("Game Over!");
    for (const Case& c : cases) {
        score = c.score;
        std::vector<unsigned char> pixels = bannerFrame();
        const InkSpan scoreText = inkSpanOf(c.scoreLine);
        const InkSpan first = inkedColumns(pixels, pixelY(37.5) + 5, pixelY(37.5) + 25);
        const InkSpan second = inkedColumns(pixels, pixelY(32.5) + 5, pixelY(32.5) + 25);
        EXPECT_NEAR(first.left, pixelX(-25 + firstText.left * worldUnitsPerFontPixel), tolerance);
        EXPECT_NEAR(first.right, pixelX(-25 + firstText.right * worldUnitsPerFontPixel), tolerance);
        EXPECT_NEAR(second.left, pixelX(-30 + scoreText.left * worldUnitsPerFontPixel), tolerance)
            << c.scoreLine;
        EXPECT_NEAR(second.right, pixelX(-30 + scoreText.right * worldUnitsPerFontPixel), tolerance)
            << c.scoreLine;
    }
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
