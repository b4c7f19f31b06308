// Orbivane: gather rocks into masses and bend a stream of particles with them.

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/camera.h"
#include "app/frame_clock.h"
#include "app/glut_glue.h"
#include "app/start_up.h"
#include "app/window_icon.h"
#include "desktop/swap_pacing.h"
#include "desktop/window_manager_check.h"
#include "desktop/window_placement.h"

namespace {

// Pixels from the screen's top left, and the picture's own size.
constexpr ScreenArea preferredPlace{100, 100, windowWidth, windowHeight};

}  // namespace

int main(int argc, char** argv)
{
    // Decoding the screen images needs no window, so it overlaps the
    // toolkit's start.
    decodeScreenImagesAhead();
    forgetVanishedWindowManager();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(windowCreatedAtX, windowCreatedAtY);
    glutInitWindowSize(windowWidth, windowHeight);
    placeAndNameOnFirstMap(preferredPlace, windowIconFromFiles(windowIconFiles()));
    // The window's first map, inside this call, goes through the desktop
    // module's interposer of XMapWindow, which places and names it as armed above.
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
