#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/camera.h"
#include "app/frame_clock.h"
#include "resources/sprite_bank.h"
#include "tests/gl_fixture.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

namespace {

class FrameFlow : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        needsSeed = false;
        std::srand(11);
        if (!spriteBank)
            spriteBank = std::make_unique<SpriteBank>();
        particleField = std::make_unique<ParticleField>();
        rockField = std::make_unique<RockField>();
        Camera::instance().reshape(windowWidth, windowHeight);
        auto& clock = FrameClock::instance();
        clock.running = true;
        clock.lastMs = glutGet(GLUT_ELAPSED_TIME);
        gameState = Title;
        score = -1;
    }
    void TearDown() override
    {
        particleField.reset();
        rockField.reset();
    }
};

TEST_F(FrameFlow, StepIsTheElapsedTimeCutAtTheLimit)
{
    struct Case {
        int32_t lastMsBeforeNow;  // how long ago the previous sample was
        double lowest, highest;
    };
    const Case cases[] = {
        {40, 0.039, 0.06},
        {5000, 0.12, 0.12},
        {-1000, 0.12, 0.12},  // the clock went backwards: a huge unsigned step
    };
    auto& clock = FrameClock::instance();
    for (const auto& c : cases) {
        clock.lastMs = glutGet(GLUT_ELAPSED_TIME) - c.lastMsBeforeNow;
        clock.sample();
        EXPECT_GE(clock.step, c.lowest) << c.lastMsBeforeNow;
        EXPECT_LE(clock.step, c.highest) << c.lastMsBeforeNow;
        EXPECT_EQ(clock.lastMs, clock.nowMs);
    }
}

TEST_F(FrameFlow, ClampedStepClearsTheBuffers)
{
    glClearColor(0, 0, 1, 1);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    glRectf(-100, -100, 100, 100);
    auto& clock = FrameClock::instance();
    clock.lastMs = glutGet(GLUT_ELAPSED_TIME) - 1000;
    clock.sample();
    auto pixel = readPixels(512, 384, 1, 1);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[2], 255);
}

TEST_F(FrameFlow, MenusNeverAdvanceTheWorld)
{
    auto& clock = FrameClock::instance();
    for (GameState state : {Title, Choice, ToyInstructions, GameInstructions}) {
        gameState = state;
        for (int frame = 0; frame < 5; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            clock.display();
        }
        EXPECT_TRUE(particleField->positions.empty()) << "state " << state;
    }
}

TEST_F(FrameFlow, FirstPlayFrameAfterALongMenuTakesAnOrdinaryStep)
{
    auto& clock = FrameClock::instance();
    gameState = GameInstructions;
    clock.display();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clock.display();
    gameState = Game;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    clock.display();
    EXPECT_LT(clock.step, 0.05);
    EXPECT_EQ(particleField->positions.size(), 1u);
}

TEST_F(FrameFlow, PlayStatesAdvanceTheWorld)
{
    auto& clock = FrameClock::instance();
    for (GameState state : {Game, Toy, GameOver}) {
        particleField = std::make_unique<ParticleField>();
        gameState = state;
        for (int frame = 0; frame < 3; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            clock.display();
        }
        EXPECT_EQ(particleField->positions.size(), 3u) << "state " << state;
    }
}

TEST_F(FrameFlow, HundredsOfFramesKeepTheModelviewStackDepth)
{
    auto& clock = FrameClock::instance();
    int depth = glInteger(GL_MODELVIEW_STACK_DEPTH);
    struct Case {
        GameState state;
        int frames;
    };
    for (const auto& [state, frames] : {Case{Title, 300}, Case{Choice, 50}, Case{Game, 50},
                                        Case{Toy, 50}, Case{GameOver, 50}}) {
        gameState = state;
        for (int frame = 0; frame < frames; ++frame)
            clock.display();
        EXPECT_EQ(glInteger(GL_MODELVIEW_STACK_DEPTH), depth) << "state " << state;
        EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW) << "state " << state;
    }
}

struct ReshapeCase {
    int width, height;
    GLint viewport[4];  // left, bottom, width, height
};

TEST_F(FrameFlow, ReshapeFitsThePictureIntoWhateverSizeTheWindowGot)
{
    const ReshapeCase cases[] = {
        {1024, 768, {0, 0, 1024, 768}},
        {1920, 1061, {252, 0, 1415, 1061}},
        {796, 880, {0, 142, 796, 597}},
        {800, 600, {0, 0, 800, 600}},
        {1024, 768, {0, 0, 1024, 768}},
    };
    auto& camera = Camera::instance();
    for (const auto& c : cases) {
        camera.reshape(c.width, c.height);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(viewport[i], c.viewport[i]) << c.width << "x" << c.height << " [" << i << "]";
        EXPECT_EQ(camera.width, windowWidth);
        EXPECT_EQ(camera.height, windowHeight);
        EXPECT_DOUBLE_EQ(camera.viewExtent(), 37.5);
    }
}

// A 1024 x 600 window inside the real 1024 x 768 one: the picture is 800 x
// 600 at x = 112, with a bar of 112 pixels either side.
TEST_F(FrameFlow, TheBarsBesideAFittedPictureAreBlackAndThePictureIsLeftAlone)
{
    auto& camera = Camera::instance();
    camera.reshape(1024, 600);
    setFixedGlState();  // white clear colour
    glClear(GL_COLOR_BUFFER_BIT);
    camera.clearBars();
    auto pixels = readPixels(0, 0, windowWidth, 600);
    auto red = [&](int x, int row) { return pixels[(static_cast<size_t>(row) * windowWidth + x) * 4]; };
    for (int row : {0, 300, 599}) {
        for (int x : {0, 111, 912, 1023})
            EXPECT_EQ(red(x, row), 0) << "bar pixel " << x << "," << row;
        for (int x : {112, 512, 911})
            EXPECT_EQ(red(x, row), 255) << "picture pixel " << x << "," << row;
    }
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    EXPECT_EQ(clearColour[0], 1.0f) << "the picture's clear colour is restored";
    EXPECT_FALSE(glEnabled(GL_SCISSOR_TEST));
    camera.reshape(windowWidth, windowHeight);
}

}  // namespace
