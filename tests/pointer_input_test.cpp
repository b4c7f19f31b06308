#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "app/camera.h"
#include "app/glut_glue.h"
#include "app/pointer_input.h"
#include "desktop/modifier_keys.h"
#include "resources/sprite_bank.h"
#include "tests/gl_fixture.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/play_constants.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

namespace {

struct MappingCase {
    double pixelX, pixelY;
    float worldX, worldY;
};

// Compared exactly: the view extent is 37.5 only up to tan(45 degrees) in
// doubles, so the bottom row lands 2^-47 above 0, not on it; a mapping done
// in single precision anywhere would give 0 there.
TEST(PointerMapping, WindowPixelsLandOnThePlayfield)
{
    const float bottomRow = 0x1p-47f;  // 7.1e-15
    const MappingCase cases[] = {
        {0, 0, -50.0f, 75.0f},
        {512, 384, 0.0f, 37.5f},
        {1024, 768, 50.0f, bottomRow},
        {0, 768, -50.0f, bottomRow},
        {1024, 0, 50.0f, 75.0f},
        {1023, 767, 49.90234375f, 0.09765625f},
        {1, 1, -49.90234375f, 74.90234375f},
        {256, 192, -25.0f, 56.25f},
        {700, 500, 18.359375f, 26.171875f},
        // Outside the window: clamped to its edges, never off the field.
        {-300, 384, -50.0f, 37.5f},
        {5000, -7, 50.0f, 75.0f},
        {512, 100000, 0.0f, bottomRow},
        {-1, 769, -50.0f, bottomRow},
    };
    auto& pointer = PointerState::instance();
    for (const auto& c : cases) {
        pointer.mapToWorld(c.pixelX, c.pixelY);
        EXPECT_EQ(pointer.worldX, c.worldX) << c.pixelX << "," << c.pixelY;
        EXPECT_EQ(pointer.worldY, c.worldY) << c.pixelX << "," << c.pixelY;
    }
}

// Drives the real mouse callback through the state machine, with a real
// playfield behind it so presses that reach the play controls leave a trace.
class MenuFlow : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        needsSeed = false;
        std::srand(7);
        if (!spriteBank)
            spriteBank = std::make_unique<SpriteBank>();
        particleField = std::make_unique<ParticleField>();
        rockField = std::make_unique<RockField>();
        gameState = Title;
        score = -1;
        PointerState::instance().mapToWorld(512, 384);
    }
    void TearDown() override
    {
        particleField.reset();
        rockField.reset();
    }

    void press(int button, int x, int y) { mouseCallback(button, GLUT_DOWN, x, y); }
    void release(int button, int x, int y) { mouseCallback(button, GLUT_UP, x, y); }
};

struct ChoiceCase {
    int x, y;
    GameState expected;
};

TEST_F(MenuFlow, ChoiceRegionsHaveStrictBoundsOnTheRawPixel)
{
    const ChoiceCase cases[] = {
        {70, 470, Choice},           {71, 470, GameInstructions}, {444, 470, GameInstructions},
        {445, 470, Choice},          {200, 446, Choice},          {200, 447, GameInstructions},
        {200, 500, GameInstructions}, {200, 501, Choice},         {620, 470, Choice},
        {621, 470, ToyInstructions}, {1023, 500, ToyInstructions}, {1062, 470, ToyInstructions},
        {1063, 470, Choice},         {800, 446, Choice},          {800, 501, Choice},
        {530, 470, Choice},
    };
    for (const auto& c : cases) {
        gameState = Choice;
        press(GLUT_LEFT_BUTTON, c.x, c.y);
        EXPECT_EQ(gameState, c.expected) << c.x << "," << c.y;
    }
}

struct FittedChoiceCase {
    int windowWidth, windowHeight;
    int x, y;  // window pixels
    GameState expected;
};

// Where the window manager imposed another size, the buttons work where they
// are drawn: the regions are tested on the picture pixel under the pointer.
TEST_F(MenuFlow, ChoiceRegionsAreTestedWhereThePictureIsDrawn)
{
    const FittedChoiceCase cases[] = {
        {1600, 900, 501, 554, GameInstructions},  // picture (256.9, 472.7)
        {1600, 900, 1137, 554, ToyInstructions},  // picture (799.6, 472.7)
        {1600, 900, 257, 473, Choice},            // the raw pixel: in the left bar
        {1600, 900, 282, 554, Choice},            // picture (69.97, 472.7): just outside
        {796, 880, 200, 500, GameInstructions},   // picture (257.3, 461.8)
        {796, 880, 200, 535, Choice},             // picture (257.3, 506.9): below the button
    };
    auto& camera = Camera::instance();
    for (const auto& c : cases) {
        camera.reshape(c.windowWidth, c.windowHeight);
        gameState = Choice;
        press(GLUT_LEFT_BUTTON, c.x, c.y);
        EXPECT_EQ(gameState, c.expected) << c.x << "," << c.y << " in " << c.windowWidth << "x"
                                         << c.windowHeight;
    }
    camera.reshape(windowWidth, windowHeight);
}

struct FittedMoveCase {
    int x, y;                  // window pixels of a 1600 x 900 window
    double pictureX, pictureY;  // the picture pixel drawn there
};

TEST_F(MenuFlow, MovesInAFittedWindowReachTheWorldPointDrawnUnderThePointer)
{
    const FittedMoveCase cases[] = {
        {800, 450, 512, 384},
        {501, 554, 256.85333333333335, 472.74666666666667},
        {50, 950, 0, 768},  // in the bar and below the window: clamped to the field's corner
    };
    auto& camera = Camera::instance();
    auto& pointer = PointerState::instance();
    camera.reshape(1600, 900);
    gameState = Game;
    for (const auto& c : cases) {
        pointer.mapToWorld(c.pictureX, c.pictureY);
        float expectedX = pointer.worldX;
        float expectedY = pointer.worldY;
        passiveMotionCallback(c.x, c.y);
        EXPECT_EQ(pointer.worldX, expectedX) << c.x << "," << c.y;
        EXPECT_EQ(pointer.worldY, expectedY) << c.x << "," << c.y;
    }
    camera.reshape(windowWidth, windowHeight);
}

TEST_F(MenuFlow, AnyButtonLeavesTheTitleAndTheChoiceNeedsASecondPress)
{
    for (int button : {GLUT_LEFT_BUTTON, GLUT_MIDDLE_BUTTON, GLUT_RIGHT_BUTTON}) {
        gameState = Title;
        press(button, 200, 470);  // inside the game button
        EXPECT_EQ(gameState, Choice);
    }
    release(GLUT_LEFT_BUTTON, 200, 470);
    EXPECT_EQ(gameState, Choice) << "releases never move through the menus";
}

TEST_F(MenuFlow, ThePressThatLeavesTheInstructionsDoesNotReachThePlayfield)
{
    struct Case {
        GameState from;
        GameState to;
    };
    for (const auto& c : {Case{GameInstructions, Game}, Case{ToyInstructions, Toy}}) {
        rockField = std::make_unique<RockField>();
        gameState = c.from;
        press(GLUT_LEFT_BUTTON, 512, 384);
        EXPECT_EQ(gameState, c.to);
        EXPECT_TRUE(rockField->formations.empty()) << "the press started a formation";
        press(GLUT_LEFT_BUTTON, 512, 384);
        EXPECT_EQ(rockField->formations.size(), 1u) << "the next press should start one";
    }
}

TEST_F(MenuFlow, OnlyEnteringPlayFromTheInstructionsClearsTheBuffers)
{
    struct Case {
        GameState from;
        bool clears;
    };
    const Case cases[] = {
        {Title, false}, {Choice, false}, {GameInstructions, true}, {ToyInstructions, true},
        {Game, false},  {Toy, false},    {GameOver, false},
    };
    for (const auto& c : cases) {
        gameState = c.from;
        markBuffers();
        press(GLUT_LEFT_BUTTON, 512, 384);
        EXPECT_NE(marksKept(), c.clears) << "press in state " << c.from;
        markBuffers();
        release(GLUT_LEFT_BUTTON, 512, 384);
        EXPECT_TRUE(marksKept()) << "release in state " << gameState;
    }
}

TEST_F(MenuFlow, ReleaseAfterLeavingTheInstructionsReachesThePlayControls)
{
    particleField->addMass(0.0f, 37.5f, 20.0f, static_cast<uint32_t>(spriteBank->rock1));
    particleField->grabMass(0.0f, 37.5f);
    gameState = GameInstructions;
    press(GLUT_LEFT_BUTTON, 512, 384);
    release(GLUT_LEFT_BUTTON, 512, 384);
    EXPECT_EQ(particleField->grabbedIndex, -1);
    EXPECT_FALSE(particleField->masses[0].grabbed);
}

TEST_F(MenuFlow, ButtonsUseThePointersLastWorldPointNotTheEventPixel)
{
    gameState = Game;
    PointerState::instance().mapToWorld(256, 192);  // (-25, 56.25)
    press(GLUT_LEFT_BUTTON, 900, 700);
    ASSERT_EQ(rockField->formations.size(), 1u);
    EXPECT_FLOAT_EQ(rockField->formations[0]->x, -25.0f);
    EXPECT_FLOAT_EQ(rockField->formations[0]->y, 56.25f);
}

TEST_F(MenuFlow, NothingLeadsBackToTheMenus)
{
    for (GameState state : {Game, Toy, GameOver}) {
        for (int button : {GLUT_LEFT_BUTTON, GLUT_MIDDLE_BUTTON, GLUT_RIGHT_BUTTON}) {
            gameState = state;
            press(button, 200, 470);
            release(button, 200, 470);
            GameState expected = (state == GameOver && button == GLUT_RIGHT_BUTTON) ? Game : state;
            EXPECT_EQ(gameState, expected) << "state " << state << " button " << button;
        }
    }
}

struct ModifierStateCase {
    const char* name;
    unsigned state;  // the X server's modifier bits, as a pointer query gives them
    bool shiftAlone;
};

// The real server's modifier map (Xvfb's default: Alt on Mod1, Num Lock on
// Mod2, Super on Mod4) read by the game, then a drag with each state.
TEST_F(MenuFlow, ADragCountsShiftOnlyAloneWhateverTheLocks)
{
    Display* display = glXGetCurrentDisplay();
    ASSERT_NE(display, nullptr);
    const ModifierStateCase cases[] = {
        {"nothing", 0, false},
        {"shift", ShiftMask, true},
        {"shift with num lock on", ShiftMask | Mod2Mask, true},
        {"shift with caps lock on", ShiftMask | LockMask, true},
        {"caps lock on alone", LockMask, false},
        {"shift with ctrl", ShiftMask | ControlMask, false},
        {"shift with alt", ShiftMask | Mod1Mask, false},
        {"shift with super", ShiftMask | Mod4Mask, false},
        {"super alone", Mod4Mask, false},
    };
    gameState = Choice;
    for (const auto& c : cases) {
        shiftHeld = !c.shiftAlone;
        pointerDragged(600, 100, modifierKeysInState(c.state));
        EXPECT_EQ(shiftHeld, c.shiftAlone) << c.name;
    }
}

TEST_F(MenuFlow, PassiveMovesKeepShiftAndMovesInMenusReachNothing)
{
    shiftHeld = true;
    gameState = Choice;
    passiveMotionCallback(100, 100);
    EXPECT_TRUE(shiftHeld);
    EXPECT_FLOAT_EQ(PointerState::instance().worldX, static_cast<float>((100 - 512) * worldUnitsPerPixel));
    EXPECT_TRUE(rockField->formations.empty());
}

}  // namespace
