// Orbivane: gather rocks into masses and bend a stream of particles with them.

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/camera.h"
#include "app/frame_clock.h"
#include "app/glut_glue.h"
#include "app/start_up.h"
#include "app/swap_pacing.h"
#include "app/window_hints.h"
#include "app/window_naming.h"

namespace {

constexpr int preferredX = 100;  // pixels from the screen's top left
constexpr int preferredY = 100;

}  // namespace

int main(int argc, char** argv)
{
    // Decoding the screen images needs no window, so it overlaps the
    // toolkit's start.
    decodeScreenImagesAhead();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    // Created at the screen's corner, which no window manager takes for a
    // place asked for (weston takes any other place the window is created
    // at, and no later one), so one that places windows itself does so; the
    // placement decides on the position before the window is mapped.
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(windowWidth, windowHeight);
    placeAndNameOnFirstMap(preferredX, preferredY, windowIconFromFiles(windowIconFiles()));
    glutCreateWindow("Orbivane");
    if (requestSwapPerRefresh() == nullptr)
        paceFramesByClock(displayRefreshRate());
    registerCallbacks();
    auto& clock = FrameClock::instance();
    clock.lastMs = glutGet(GLUT_ELAPSED_TIME);
    try {
        clock.initialise();
    } catch (const std::runtime_error& error) {
        // Only the font can fail here, and the game cannot show text without it.
        std::fprintf(stderr, "%s\n", error.what());
        // Released now: the toolkit closes its window in its own exit
        // handler, after the loaded objects it would release are destroyed.
        closeCallback();
        return EXIT_FAILURE;
    }
    // The title is on screen while the rest loads; the main loop, which
    // handles the first input, starts only once everything is loaded.
    drawFrameNow();
    clock.loadBehindTitle();
    glutMainLoop();
    return 0;
}
