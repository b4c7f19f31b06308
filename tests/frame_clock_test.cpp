#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/camera.h"
#include "app/frame_clock.h"
#include "app/glut_glue.h"
#include "app/start_up.h"
#include "resources/bitmap_font.h"
#include "resources/screen_images.h"
#include "resources/sprite_bank.h"
#include "sound/audio_output.h"
#include "sound/sound_bank.h"
#include "tests/gl_fixture.h"
#include "tests/play_frames.h"
#include "tests/pulled_sound.h"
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
        readyPlayFrames();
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
        clock.sample(glutGet(GLUT_ELAPSED_TIME));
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
    clock.sample(glutGet(GLUT_ELAPSED_TIME));
    auto pixel = readPixels(512, 384, 1, 1);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[2], 255);
}

TEST_F(FrameFlow, AStepOfExactly120MsStandsAndALongerOneIsCutAndClears)
{
    struct Case {
        int32_t elapsedMs;  // since the previous sample
        double step;
        bool clears;
    };
    const Case cases[] = {
        {0, 0.0, false},
        {120, 0.12, false},
        {121, 0.12, true},
        {-1, 0.12, true},  // the clock went back: a huge unsigned step
    };
    auto& clock = FrameClock::instance();
    for (const auto& c : cases) {
        clock.lastMs = 5000;
        markBuffers();
        clock.sample(5000 + c.elapsedMs);
        EXPECT_EQ(clock.step, c.step) << c.elapsedMs << " ms";
        EXPECT_NE(marksKept(), c.clears) << c.elapsedMs << " ms";
        EXPECT_EQ(clock.nowMs, 5000 + c.elapsedMs);
        EXPECT_EQ(clock.lastMs, clock.nowMs);
    }
}

// Each frame is read from the window, where its swap put it; the depth
// buffer is one for both. Nothing may be drawn over the sampled pixel: with
// rocks, or a stream that a loaded machine's longer frames carry on to the
// middle, a kept mark would read as a cleared one.
TEST_F(FrameFlow, OnlyGameOverFramesOfThePlayStatesClearTheBuffers)
{
    struct Case {
        GameState state;
        bool clears;
    };
    const Case cases[] = {{Game, false}, {Toy, false}, {GameOver, true}};
    auto& clock = FrameClock::instance();
    clock.running = false;
    rockField->rocks.clear();
    setFixedGlState();  // the depth test on
    for (const auto& c : cases) {
        gameState = c.state;
        for (int frame = 0; frame < 3; ++frame) {
            markBuffers();
            clock.lastMs = glutGet(GLUT_ELAPSED_TIME);  // an ordinary step, never cut
            displayCallback();
            EXPECT_NE(shownMarksKept(), c.clears) << "state " << c.state << ", frame " << frame;
        }
    }
}

TEST_F(FrameFlow, MenusNeverAdvanceTheWorld)
{
    for (GameState state : {Title, Choice, ToyInstructions, GameInstructions}) {
        gameState = state;
        for (int frame = 0; frame < 5; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            displayCallback();
        }
        EXPECT_TRUE(particleField->positions.empty()) << "state " << state;
    }
}

TEST_F(FrameFlow, FirstPlayFrameAfterALongMenuTakesAnOrdinaryStep)
{
    auto& clock = FrameClock::instance();
    gameState = GameInstructions;
    displayCallback();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The step is the time since the last menu frame, however long a busy
    // machine makes the short pause; the menu's 300 ms would clamp it to
    // maxFrameStep.
    auto lastMenuFrame = std::chrono::steady_clock::now();
    displayCallback();
    gameState = Game;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    displayCallback();
    std::chrono::duration<double> sinceLastMenuFrame = std::chrono::steady_clock::now() - lastMenuFrame;
    const double clockTickSeconds = 0.001;  // the toolkit's elapsed time counts whole milliseconds
    EXPECT_LE(clock.step, sinceLastMenuFrame.count() + clockTickSeconds);
    EXPECT_EQ(particleField->positions.size(), 1u);
}

// A menu screen is drawn only when something changes it, so the clock goes
// unsampled while it shows; the press into play restarts it, and the first
// play step counts from that press, not from the menu's only frame.
TEST_F(FrameFlow, FirstPlayStepAfterALongStayOnAStillMenuCountsFromThePress)
{
    struct Case {
        GameState instructions, play;
    };
    auto& clock = FrameClock::instance();
    for (const auto& c : {Case{GameInstructions, Game}, Case{ToyInstructions, Toy}}) {
        particleField = std::make_unique<ParticleField>();
        gameState = c.instructions;
        displayCallback();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int32_t pressMs = glutGet(GLUT_ELAPSED_TIME);
        mouseCallback(GLUT_LEFT_BUTTON, GLUT_DOWN, 512, 384);
        ASSERT_EQ(gameState, c.play);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        displayCallback();
        EXPECT_LE(clock.step, (clock.nowMs - pressMs) * 0.001) << "state " << c.play;
        EXPECT_EQ(particleField->positions.size(), 1u) << "state " << c.play;
    }
}

TEST_F(FrameFlow, PlayStatesAdvanceTheWorld)
{
    for (GameState state : {Game, Toy, GameOver}) {
        particleField = std::make_unique<ParticleField>();
        gameState = state;
        for (int frame = 0; frame < 3; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            displayCallback();
        }
        EXPECT_EQ(particleField->positions.size(), 3u) << "state " << state;
    }
}

TEST_F(FrameFlow, HundredsOfFramesKeepTheModelviewStackDepth)
{
    int depth = glInteger(GL_MODELVIEW_STACK_DEPTH);
    struct Case {
        GameState state;
        int frames;
    };
    for (const auto& [state, frames] : {Case{Title, 300}, Case{Choice, 50}, Case{Game, 50},
                                        Case{Toy, 50}, Case{GameOver, 50}}) {
        gameState = state;
        for (int frame = 0; frame < frames; ++frame)
            displayCallback();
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

namespace {

// The initialisation as the entry runs it: with the game's files, from a
// working directory of the test's own, on SDL's dummy audio output.
class Initialisation : public GlTest {
protected:
    soundtest::TempDir dir;
    std::filesystem::path oldDirectory = std::filesystem::current_path();

    void SetUp() override
    {
        GlTest::SetUp();
        needsSeed = false;
        std::srand(5);
        spriteBank.reset();
        particleField.reset();
        rockField.reset();
        gameState = GameOver;  // anything but the state the initialisation leaves
        ScreenImages::instance() = ScreenImages{};
        FrameClock::release();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const char* folder : {"images", "audio"})
            std::filesystem::create_directory_symlink(sourcePath(folder), dir.path / folder);
        std::filesystem::current_path(dir.path);
    }
    void TearDown() override
    {
        std::filesystem::current_path(oldDirectory);
        closeAudioOutput();
        SoundBank::instance() = SoundBank{};
        unsetenv("SDL_AUDIODRIVER");
        particleField.reset();
        rockField.reset();
        FrameClock::release();
    }
};

std::vector<int32_t> screensAfterTheTitle()
{
    const auto& screens = ScreenImages::instance();
    return {screens.backgroundList, screens.toyInstructionsList, screens.gameInstructionsList,
            screens.choiceList};
}

// Without its font the start-up stops at the font: the title is made, nothing
// after it, and the game is not put on its title. With the font the first
// half makes the title and then the font and nothing else, ends on the title
// and not running; the second half makes the other screens after the font,
// the sounds, the sprites after the screens, the rocks from the sprite bank's
// rock images, starts the music and only then runs, with the world unstepped.
// Display-list ids grow in the order they are made.
TEST_F(Initialisation, MakesTheTitleAndFontBeforeTheFirstFrameAndTheRestBehindIt)
{
    auto& clock = FrameClock::instance();
    const auto& screens = ScreenImages::instance();
    const auto& sounds = SoundBank::instance();
    EXPECT_THROW(clock.initialise(), std::runtime_error);
    EXPECT_GE(screens.titleList, 0);
    EXPECT_EQ(gameState, GameOver);
    EXPECT_FALSE(clock.running);

    std::filesystem::create_directory_symlink(sourcePath("fonts"), dir.path / "fonts");
    clock.initialise();
    const auto& font = BitmapFont::instance();
    EXPECT_GE(screens.titleList, 0);
    EXPECT_GT(static_cast<int64_t>(font.listBase), screens.titleList);
    for (int32_t list : screensAfterTheTitle())
        EXPECT_EQ(list, -1);
    // A readable sample loads only on an open output.
    EXPECT_EQ(loadSample(sourcePath("audio/plink.wav").c_str()), 0u) << "the sound opened early";
    EXPECT_EQ(sounds.samples[Implosion], 0u);
    EXPECT_EQ(spriteBank, nullptr);
    EXPECT_EQ(particleField, nullptr);
    EXPECT_EQ(rockField, nullptr);
    EXPECT_EQ(gameState, Title);
    EXPECT_FALSE(clock.running);

    clock.loadBehindTitle();
    int64_t lastGlyphList = int64_t{font.listBase} + glyphCount - 1;
    for (int32_t list : screensAfterTheTitle())
        EXPECT_GT(list, lastGlyphList);
    for (int32_t effect = Implosion; effect <= Plink; ++effect)
        EXPECT_NE(sounds.samples[static_cast<size_t>(effect)], 0u) << "effect " << effect;
    ASSERT_NE(spriteBank, nullptr);
    EXPECT_GT(static_cast<int64_t>(spriteBank->red), screens.choiceList);
    ASSERT_NE(rockField, nullptr);
    ASSERT_EQ(rockField->rockCount(), 500);
    for (const Rock& rock : rockField->rocks)
        EXPECT_TRUE(spriteBank->rock1 <= rock.sprite && rock.sprite <= spriteBank->rock5);
    EXPECT_TRUE(rockField->formations.empty());
    ASSERT_NE(particleField, nullptr);
    EXPECT_TRUE(particleField->positions.empty()) << "the world stepped";
    EXPECT_EQ(particleField->emissionTimer, 0.0f) << "the world stepped";
    EXPECT_TRUE(particleField->targets.empty());
    EXPECT_NE(sounds.music, 0u);
    EXPECT_EQ(gameState, Title);
    EXPECT_TRUE(clock.running);
}

}  // namespace
