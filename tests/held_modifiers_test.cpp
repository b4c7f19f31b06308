#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "app/glut_glue.h"
#include "desktop/modifier_keys.h"
#include "tests/gl_fixture.h"
#include "tests/playfield_fixture.h"

namespace {

constexpr float massSize = 20;  // world units

struct DragCase {
    const char* name;
    GameState state;
    bool massGrabbed;
    bool asksTheServer;
};

// A drag asks the X server for the keys (a request on the toolkit's
// connection) only where their answer decides something.
TEST_F(GlTest, OnlyAMassDraggedInToyModeAsksTheServerForTheKeys)
{
    Display* display = glXGetCurrentDisplay();
    const DragCase cases[] = {
        {"menu", Choice, false, false},
        {"game, mass grabbed", Game, true, false},
        {"toy, nothing grabbed", Toy, false, false},
        {"toy, mass grabbed", Toy, true, true},
    };
    modifierKeysInState(0);  // the modifier map read before anything is counted
    for (const auto& c : cases) {
        resetPlayfield(handFilledSpriteBank(), c.state);
        if (c.massGrabbed) {
            addMassAt(0, 37.5f, massSize);
            ASSERT_NE(particleField->grabMass(0, 37.5f), -1) << c.name;
        }
        XSync(display, False);
        unsigned long before = NextRequest(display);
        motionCallback(512, 384);
        EXPECT_EQ(NextRequest(display) != before, c.asksTheServer) << c.name;
    }
    releasePlayfield();
}

}  // namespace
