#include <gtest/gtest.h>

#include "app/camera.h"
#include "app/picture_fit.h"

namespace {

struct FitCase {
    int windowWidth, windowHeight;
    WindowRect picture, barBefore, barAfter;
};

void expectRect(const WindowRect& actual, const WindowRect& expected, const char* what, int w, int h)
{
    EXPECT_EQ(actual.left, expected.left) << what << " in " << w << "x" << h;
    EXPECT_EQ(actual.top, expected.top) << what << " in " << w << "x" << h;
    EXPECT_EQ(actual.width, expected.width) << what << " in " << w << "x" << h;
    EXPECT_EQ(actual.height, expected.height) << what << " in " << w << "x" << h;
}

// The sizes window managers were seen to impose, and the edges of the fit.
TEST(PictureFit, ThePictureIsScaledToFitCentredWithItsBarsBeside)
{
    const FitCase cases[] = {
        {1024, 768, {0, 0, 1024, 768}, {0, 0, 1024, 0}, {0, 768, 1024, 0}},
        {1920, 1061, {252, 0, 1415, 1061}, {0, 0, 252, 1061}, {1667, 0, 253, 1061}},
        {1596, 880, {211, 0, 1173, 880}, {0, 0, 211, 880}, {1384, 0, 212, 880}},
        {796, 880, {0, 141, 796, 597}, {0, 0, 796, 141}, {0, 738, 796, 142}},
        {1600, 900, {200, 0, 1200, 900}, {0, 0, 200, 900}, {1400, 0, 200, 900}},
        {800, 600, {0, 0, 800, 600}, {0, 0, 800, 0}, {0, 600, 800, 0}},
        {2048, 1536, {0, 0, 2048, 1536}, {0, 0, 2048, 0}, {0, 1536, 2048, 0}},
        // A window squeezed to nothing still maps every pointer position
        // to a finite picture point.
        {0, 0, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        PictureFit fit = PictureFit::forWindow(c.windowWidth, c.windowHeight);
        expectRect(fit.picture, c.picture, "picture", c.windowWidth, c.windowHeight);
        expectRect(fit.barBefore(), c.barBefore, "bar before", c.windowWidth, c.windowHeight);
        expectRect(fit.barAfter(), c.barAfter, "bar after", c.windowWidth, c.windowHeight);
    }
}

TEST(PictureFit, OnlyTheRequiredSizeIsFilled)
{
    EXPECT_TRUE(PictureFit::forWindow(windowWidth, windowHeight).fillsWindow());
    EXPECT_TRUE(PictureFit::forWindow(800, 600).fillsWindow());
    EXPECT_FALSE(PictureFit::forWindow(1596, 880).fillsWindow());
    EXPECT_FALSE(PictureFit::forWindow(796, 880).fillsWindow());
}

struct PixelCase {
    int windowWidth, windowHeight;
    double windowX, windowY;
    double pictureX, pictureY;
};

// Exact comparisons: at the required size the mapping must be the identity
// bit for bit, so the world points stay what they were.
TEST(PictureFit, WindowPixelsMapToThePictureDrawnThere)
{
    const PixelCase cases[] = {
        {1024, 768, 0, 0, 0, 0},
        {1024, 768, 1023, 767, 1023, 767},
        {1024, 768, 1024, 768, 1024, 768},
        {1024, 768, 513, 211, 513, 211},
        {1024, 768, -300, 5000, -300, 5000},
        {1600, 900, 200, 0, 0, 0},
        {1600, 900, 800, 450, 512, 384},
        {1600, 900, 1400, 900, 1024, 768},
        {1600, 900, 100, 450, -85.33333333333333, 384},
        {796, 880, 398, 141, 512, 0},
        {796, 880, 0, 738, 0, 768},
    };
    for (const auto& c : cases) {
        PictureFit fit = PictureFit::forWindow(c.windowWidth, c.windowHeight);
        EXPECT_EQ(fit.pictureX(c.windowX), c.pictureX)
            << c.windowX << " in " << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(fit.pictureY(c.windowY), c.pictureY)
            << c.windowY << " in " << c.windowWidth << "x" << c.windowHeight;
    }
}

}  // namespace
