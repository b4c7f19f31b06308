#include "app/glut_glue.h"

#include <GL/freeglut.h>

#include <chrono>
#include <thread>

#include "app/camera.h"
#include "app/frame_clock.h"
#include "app/game_flow.h"
#include "app/held_modifiers.h"
#include "app/pointer_input.h"
#include "app/start_up.h"
#include "desktop/desktop_watch.h"
#include "desktop/swap_pacing.h"
#include "desktop/window_placement.h"

namespace {

bool worldReleased = false;

// Set by every display, cleared by every idle call. The toolkit draws a
// posted redisplay only while the window is visible, so an idle call that
// finds it clear means the window is hidden or minimised: the world cannot
// advance then, and waiting about one display refresh keeps the idle loop
// from using a whole core while a window shown again is drawn at once.
bool drawnSinceIdle = true;
constexpr auto hiddenIdleWait = std::chrono::milliseconds(10);

// Whether the player can see the window, as the desktop last said. A desktop
// may hide the window and keep it mapped (mutter minimises so), where the
// toolkit would draw on: play then neither draws nor steps, and the main
// loop sleeps between looks at the desktop.
bool windowSeen = true;
// How often the desktop is looked at, in milliseconds: a window shown again
// draws within this, and the looks cost nothing in between.
constexpr int desktopLookMs = 100;

PointerButton buttonFromGlut(int button)
{
    switch (button) {
    case GLUT_LEFT_BUTTON:
        return PointerButton::Left;
    case GLUT_MIDDLE_BUTTON:
        return PointerButton::Middle;
    case GLUT_RIGHT_BUTTON:
        return PointerButton::Right;
    default:
        return PointerButton::Other;
    }
}

bool showsStillScreen(GameState state) { return screenShownIn(state).has_value(); }

// A menu screen is a still picture: it is drawn when something changes it (a
// press that changes the state, an expose, a reshape) and the main loop
// sleeps in between. Play draws frame after frame from the idle callback.
void runFramesOnlyInPlay()
{
    glutIdleFunc(showsStillScreen(gameState) || !windowSeen ? nullptr : idleCallback);
}

// Play draws over the previous frame, so it starts on cleared buffers, and
// its clock counts from the press: the last menu frame may be long past.
void followStateChange(GameState before)
{
    if (showsStillScreen(before) && !showsStillScreen(gameState))
        FrameClock::instance().startPlay(glutGet(GLUT_ELAPSED_TIME));
    runFramesOnlyInPlay();
    glutPostRedisplay();
}

// Play shown again goes on with an ordinary step, counted from now, not
// with the time it could not be seen.
void followWindowSight()
{
    bool seen = windowCanBeSeen();
    if (seen == windowSeen)
        return;
    windowSeen = seen;
    if (seen && !showsStillScreen(gameState))
        FrameClock::instance().startPlay(glutGet(GLUT_ELAPSED_TIME));
    runFramesOnlyInPlay();
    glutPostRedisplay();
}

}  // namespace

// Declared for the tests only (tests/glue_state.h): they look at
// the desktop on their own thread where the game's timer would, and ask
// what the glue keeps to itself.
bool teardownDone() { return worldReleased; }

bool playerSeesWindow() { return windowSeen; }

void followDesktop()
{
    followWindowSight();
    // A window the player cannot see is placed once it shows again.
    if (windowSeen && screenChangeSettled())
        placeAgainOnChangedScreen();
}

namespace {

void lookAtDesktop(int)
{
    if (worldReleased)
        return;
    followDesktop();
    glutTimerFunc(desktopLookMs, lookAtDesktop, 0);
}

}  // namespace

void reshapeCallback(int width, int height)
{
    // Ask again for the size the window was placed at (1024 x 768, or its
    // multiple on a scaled desktop, where the desktop holds it); where the
    // window manager refuses (tiling, fullscreen) the window keeps its size
    // and the camera fits the picture into it.
    if (width != placedWidth() || height != placedHeight())
        glutReshapeWindow(placedWidth(), placedHeight());
    Camera::instance().reshape(width, height);
    glutPostRedisplay();
}

void displayCallback()
{
    if (worldReleased || (!windowSeen && !showsStillScreen(gameState)))
        return;
    drawnSinceIdle = true;
    FrameClock::instance().display(glutGet(GLUT_ELAPSED_TIME));
    glutSwapBuffers();
}

void idleCallback()
{
    if (worldReleased)
        return;
    if (!drawnSinceIdle)
        std::this_thread::sleep_for(hiddenIdleWait);
    drawnSinceIdle = false;
    framePacer.waitForNextFrame();
    glutPostRedisplay();
}

void mouseCallback(int button, int state, int x, int y)
{
    if (worldReleased)
        return;
    GameState before = gameState;
    pointerButton(buttonFromGlut(button), state == GLUT_DOWN, x, y);
    if (gameState != before)
        followStateChange(before);
}

void motionCallback(int x, int y)
{
    if (!worldReleased)
        pointerDragged(x, y, modifiersForDrag());
}

void passiveMotionCallback(int x, int y)
{
    if (!worldReleased)
        pointerHovered(x, y);
}

void keyboardCallback(unsigned char key, int, int)
{
    if (keyEndsGame(key))
        glutDestroyWindow(glutGetWindow());
}

void keyReleaseCallback(unsigned char, int, int) {}

void specialKeyCallback(int, int, int) {}

// The frame clock and everything the start-up loaded are released here,
// once; the window's context is still current.
void closeCallback()
{
    if (worldReleased)
        return;
    worldReleased = true;
    stopWatchingDesktop();
    FrameClock::release();
    tearDown();
}

void drawFrameNow()
{
    reshapeCallback(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    displayCallback();
}

void registerCallbacks()
{
    glutReshapeFunc(reshapeCallback);
    glutDisplayFunc(displayCallback);
    runFramesOnlyInPlay();
    glutMotionFunc(motionCallback);
    glutPassiveMotionFunc(passiveMotionCallback);
    glutMouseFunc(mouseCallback);
    glutKeyboardFunc(keyboardCallback);
    glutKeyboardUpFunc(keyReleaseCallback);
    glutSpecialFunc(specialKeyCallback);
    glutSpecialUpFunc(specialKeyCallback);
    glutIgnoreKeyRepeat(1);
    glutCloseFunc(closeCallback);
    watchDesktop();
    glutTimerFunc(desktopLookMs, lookAtDesktop, 0);
}
