// Where the game's start-up goes: the steps of the initialisation timed one
// by one, in the game's order, after the same window is opened: the title and
// the font, the first title frame, then what loads behind it. A guide for
// window_probe's whole figure (which also holds the process start and the
// toolkit's first events), not a substitute.

#include <GL/freeglut.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>

#include "app/camera.h"
#include "resources/bitmap_font.h"
#include "resources/screen_images.h"
#include "resources/sprite_bank.h"
#include "sound/sound_bank.h"
#include "world/particle_field.h"
#include "world/play_constants.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

using Clock = std::chrono::steady_clock;

namespace {

// CPU time of the whole process (all its threads), milliseconds: less
// disturbed than the wall clock when the machine is busy.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

Clock::time_point lastWall = Clock::now();
double lastCpu = cpuMs();

void lap(const char* step)
{
    auto wall = Clock::now();
    double cpu = cpuMs();
    std::printf("  %-26s %7.1f ms wall %7.1f ms CPU\n", step,
                std::chrono::duration<double, std::milli>(wall - lastWall).count(), cpu - lastCpu);
    lastWall = wall;
    lastCpu = cpu;
}

}  // namespace

int main(int argc, char** argv)
{
    std::printf("start-up steps:\n");
    PngPrefetch screenDecodes = ScreenImages::prefetch();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(windowWidth, windowHeight);
    lap("toolkit");
    glutCreateWindow("Orbivane start-up steps");
    glutPositionWindow(100, 100);
    lap("window and GL context");
    auto& screens = ScreenImages::instance();
    screens.loadTitle(screenDecodes);
    screens.setRect(fieldTop, fieldRight, fieldBottom, fieldLeft);
    lap("title screen");
    BitmapFont::instance().init("./fonts/BEWARE__.TTF", 48);
    lap("font");
    // The first display: the title screen, the first textured draw of the run.
    Camera::instance().reshape(windowWidth, windowHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screens.drawScreen(ScreenImage::Title);
    glutSwapBuffers();
    glFinish();
    lap("first title frame");
    std::printf("behind the title:\n");
    screens.loadOthers(screenDecodes);
    lap("other screen images");
    auto& sounds = SoundBank::instance();
    sounds.init();
    lap("sound output and effects");
    spriteBank = std::make_unique<SpriteBank>();
    lap("sprite bank");
    particleField = std::make_unique<ParticleField>();
    rockField = std::make_unique<RockField>();
    lap("fields");
    sounds.playMusic("./audio/backgroundmusic.mp3");
    lap("music");
    return 0;
}
