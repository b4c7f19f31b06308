#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/camera.h"
#include "app/frame_clock.h"
#include "app/glut_glue.h"
#include "desktop/desktop_watch.h"
#include "resources/sprite_bank.h"
#include "tests/gl_fixture.h"
#include "tests/play_frames.h"
#include "tests/glue_state.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

namespace {

// How long the desktop's word may take to reach the game's look at it on a
// busy machine.
constexpr auto desktopWordWait = std::chrono::seconds(10);
// ICCCM's WM_STATE values.
constexpr long normalState = 1;
constexpr long iconicState = 3;

// Looks at the desktop until the player sees the window, or does not, as
// asked; whether that came in time.
bool lookUntilSeen(bool seen)
{
    auto deadline = std::chrono::steady_clock::now() + desktopWordWait;
    while (true) {
        followDesktop();
        if (playerSeesWindow() == seen)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The ways a desktop takes the window from the player's sight, done to the
// test's window as the window manager would do them, and undone.
struct Concealment {
    const char* name;
    void (*conceal)(Display*, Window);
    void (*reveal)(Display*, Window);
};

void setWmState(Display* display, Window window, long state)
{
    Atom wmState = XInternAtom(display, "WM_STATE", False);
    long value[] = {state, None};  // the state, and no icon window
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(value), 2);
}

void markHidden(Display* display, Window window)
{
    Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&hidden), 1);
}

void unmarkHidden(Display* display, Window window)
{
    XDeleteProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False));
}

const Concealment concealments[] = {
    {"marked hidden (_NET_WM_STATE_HIDDEN)", markHidden, unmarkHidden},
    {"iconic (WM_STATE)", [](Display* d, Window w) { setWmState(d, w, iconicState); },
     [](Display* d, Window w) { setWmState(d, w, normalState); }},
    {"unmapped", [](Display* d, Window w) { XUnmapWindow(d, w); },
     [](Display* d, Window w) { XMapWindow(d, w); }},
};

class WindowSight : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        readyPlayFrames();
        watchDesktop();
    }
    void TearDown() override
    {
        stopWatchingDesktop();
        followDesktop();
        pumpEvents(50);
        particleField.reset();
        rockField.reset();
    }
};

// A window the player cannot see costs nothing: play neither draws nor
// steps, and the first step once it shows again is an ordinary one, not the
// time it was away cut to maxFrameStep. GameOver steps the world like play
// and starts every frame on cleared buffers, so a frame drawn shows as the
// marks gone.
TEST_F(WindowSight, PlayNeitherDrawsNorStepsWhileTheWindowCannotBeSeen)
{
    Display* display = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    auto& clock = FrameClock::instance();
    gameState = GameOver;
    for (const Concealment& c : concealments) {
        particleField = std::make_unique<ParticleField>();
        ASSERT_TRUE(lookUntilSeen(true)) << c.name;
        c.conceal(display, window);
        XFlush(display);
        ASSERT_TRUE(lookUntilSeen(false)) << c.name << ": the look never saw the window go";
        // Three times maxFrameStep in all while it cannot be seen.
        for (int frame = 0; frame < 6; ++frame) {
            markBuffers();
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            followDesktop();
            displayCallback();
            EXPECT_TRUE(marksKept()) << c.name << ": drawn, frame " << frame;
        }
        EXPECT_TRUE(particleField->positions.empty()) << c.name << ": the world stepped";
        int32_t revealedMs = glutGet(GLUT_ELAPSED_TIME);
        c.reveal(display, window);
        XFlush(display);
        ASSERT_TRUE(lookUntilSeen(true)) << c.name << ": the look never saw the window back";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        markBuffers();
        displayCallback();
        EXPECT_FALSE(shownMarksKept()) << c.name << ": not drawn once shown again";
        EXPECT_LE(clock.step, (clock.nowMs - revealedMs) * 0.001) << c.name;
        EXPECT_EQ(particleField->positions.size(), 1u) << c.name;
    }
}

// Menu screens are drawn when something asks, hidden or not: a still
// picture costs nothing, and the one the desktop shows again is fresh.
TEST_F(WindowSight, StillScreensAreDrawnEvenWhileHidden)
{
    Display* display = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    gameState = Title;
    markHidden(display, window);
    XFlush(display);
    ASSERT_TRUE(lookUntilSeen(false));
    markBuffers();
    displayCallback();
    EXPECT_FALSE(marksKept()) << "the title was not drawn while hidden";
    unmarkHidden(display, window);
    XFlush(display);
    EXPECT_TRUE(lookUntilSeen(true));
}

}  // namespace
