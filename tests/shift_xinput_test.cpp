#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/glut_glue.h"
#include "app/pointer_input.h"
#include "tests/gl_fixture.h"
#include "tests/playfield_fixture.h"

namespace {

constexpr float draggedMassSize = 20;  // world units, large enough to stay under the pointer

const char* const releaseEverything =
    "keyup Shift_L keyup Shift_R keyup ctrl keyup alt keyup super mouseup 1";

std::string commandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

// Real X input through xdotool to a real freeglut window, with the toolkit's
// events pumped between the steps, exactly as the game's loop would. Each
// press grabs a mass in toy mode, the one place the keys decide something.
class ShiftDuringDrag : public GlTest {
protected:
    std::string windowId;
    int moves = 0;

    void SetUp() override
    {
        GlTest::SetUp();
        std::string title = "Orbivane shift " + std::to_string(getpid());
        glutSetWindowTitle(title.c_str());
        glutMouseFunc(mouseCallback);
        glutMotionFunc(motionCallback);
        glutPassiveMotionFunc(passiveMotionCallback);
        glutSpecialFunc(specialKeyCallback);
        glutSpecialUpFunc(specialKeyCallback);
        pumpEvents(200);
        windowId = commandOutput("xdotool search --name '^" + title + "$' | head -n 1");
        ASSERT_FALSE(windowId.empty()) << "xdotool could not find the test window";
        resetPlayfield(handFilledSpriteBank(), Toy);
        xdo("mousemove --window " + windowId + " 530 100");
        // The drag moves the mass with the pointer, so every press finds it.
        const auto& pointer = PointerState::instance();
        addMassAt(pointer.worldX, pointer.worldY, draggedMassSize);
    }
    void TearDown() override
    {
        XSetInputFocus(glXGetCurrentDisplay(), PointerRoot, RevertToPointerRoot, CurrentTime);
        xdo("keyup shift keyup ctrl keyup alt keyup super mouseup 1");
        releasePlayfield();
    }

    void xdo(const std::string& actions)
    {
        ASSERT_EQ(std::system(("xdotool " + actions).c_str()), 0) << actions;
        pumpEvents(80);
    }
    void drag()
    {
        ++moves;
        xdo("mousemove --window " + windowId + " " + std::to_string(530 + 7 * moves) + " " +
            std::to_string(100 + 5 * moves));
    }
};

struct Scenario {
    const char* name;
    std::vector<const char*> before;  // xdotool actions before the drag move
    bool expected;
};

TEST_F(ShiftDuringDrag, FollowsTheModifierKeysHeldAtEachMove)
{
    const Scenario scenarios[] = {
        {"no modifier", {"mousedown 1"}, false},
        {"shift before the press", {"keydown shift", "mousedown 1"}, true},
        {"shift pressed mid-drag", {"mousedown 1", "keydown shift"}, true},
        {"shift released mid-drag", {"keydown shift", "mousedown 1", "keyup shift"}, false},
        {"shift with ctrl", {"keydown ctrl", "keydown shift", "mousedown 1"}, false},
        {"ctrl added mid-drag", {"keydown shift", "mousedown 1", "keydown ctrl"}, false},
        {"shift with alt", {"mousedown 1", "keydown alt", "keydown shift"}, false},
        {"shift with super", {"keydown super", "keydown shift", "mousedown 1"}, false},
        {"super added mid-drag", {"keydown shift", "mousedown 1", "keydown super"}, false},
    };
    for (const auto& scenario : scenarios) {
        for (const char* action : scenario.before)
            xdo(action);
        drag();
        ASSERT_NE(particleField->grabbedIndex, -1) << scenario.name;
        EXPECT_EQ(shiftHeld, scenario.expected) << scenario.name;
        xdo(releaseEverything);
    }
}

TEST_F(ShiftDuringDrag, MovesWithoutAButtonKeepTheLastValue)
{
    xdo("keydown shift");
    xdo("mousedown 1");
    drag();
    ASSERT_TRUE(shiftHeld);
    xdo("mouseup 1");
    xdo("keyup shift");
    drag();  // passive now: nothing writes the flag
    EXPECT_TRUE(shiftHeld);
    EXPECT_EQ(particleField->grabbedIndex, -1);
    EXPECT_EQ(gameState, Toy);
}

// A desktop's launcher takes the keyboard on a Super tap, so the release
// goes to it: here the keyboard goes nowhere while Super is let go.
TEST_F(ShiftDuringDrag, ASuperReleaseTheWindowNeverSawLeavesShiftAlone)
{
    Display* display = glXGetCurrentDisplay();
    xdo("keydown super");
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    XSync(display, False);
    xdo("keyup super");
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    xdo("keydown shift");
    xdo("mousedown 1");
    drag();
    EXPECT_TRUE(shiftHeld);
}

}  // namespace
