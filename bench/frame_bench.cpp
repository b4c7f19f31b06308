// How long the game takes to draw one play frame, and one tick beside it.
//
// Opens the game's 1024 x 768 window, loads the real sprites and screen
// images, builds the play state of bench/play_state.h and then, frame after
// frame, ticks the world once and draws what the display callback draws in
// Game (background, rocks and formations, particles, target, masses), with
// glFinish before the clock stops. The world is put back every 200 ticks so
// the formations keep gathering.
//
// The first frame is also written down, quad by quad (texture file, colour,
// matrices), as the scene that bench/floor_frame.cpp draws with nothing
// else around it: the floor this frame is compared with.
//
// Usage: frame_bench [--frames N] [--masses M] [--scene FILE] [--times FILE]
//        frame_bench --swap-pacing
// Prints one summary line; --times appends each frame's and tick's time.

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/camera.h"
#include "app/frame_clock.h"
#include "app/start_up.h"
#include "bench/allocation_counter.h"
#include "bench/play_state.h"
#include "desktop/swap_pacing.h"
#include "resources/screen_images.h"
#include "world/game_over_banner.h"

using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int frames = 300;
    int masses = 20;
    std::string scenePath;
    std::string timesPath;
    bool swapPacing = false;
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        bool hasValue = i + 1 < argc;
        if (flag == "--frames" && hasValue)
            options.frames = std::atoi(argv[++i]);
        else if (flag == "--masses" && hasValue)
            options.masses = std::atoi(argv[++i]);
        else if (flag == "--scene" && hasValue)
            options.scenePath = argv[++i];
        else if (flag == "--times" && hasValue)
            options.timesPath = argv[++i];
        else if (flag == "--swap-pacing")
            options.swapPacing = true;
    }
    return options;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- The scene recorder: every sprite the game draws goes through glCallList
// (the link wraps it), so one recorded frame lists every quad.

struct RecordedQuad {
    GLuint list;
    GLfloat colour[4];
    GLfloat modelview[16];
    bool textured, blended, alphaTested;
};

bool recording = false;
std::vector<RecordedQuad> recordedQuads;

}  // namespace

extern "C" void __real_glCallList(GLuint list);

extern "C" void __wrap_glCallList(GLuint list)
{
    if (recording) {
        RecordedQuad quad{};
        quad.list = list;
        glGetFloatv(GL_CURRENT_COLOR, quad.colour);
        glGetFloatv(GL_MODELVIEW_MATRIX, quad.modelview);
        quad.textured = glIsEnabled(GL_TEXTURE_2D);
        quad.blended = glIsEnabled(GL_BLEND);
        quad.alphaTested = glIsEnabled(GL_ALPHA_TEST);
        recordedQuads.push_back(quad);
    }
    __real_glCallList(list);
}

namespace {

// The file behind each list id, as the sprite bank and the screens load them.
std::map<GLuint, std::string> listFiles()
{
    const SpriteBank& bank = *spriteBank;
    const std::pair<int32_t, const char*> sprites[] = {
        {bank.particle, "images/particle.png"}, {bank.field, "images/field.png"},
        {bank.disk, "images/disk.png"},         {bank.splosion, "images/splosion.png"},
        {bank.selector, "images/selector.png"}, {bank.goal, "images/goal.png"},
        {bank.rock1, "images/rock1.png"},       {bank.rock2, "images/rock2.png"},
        {bank.rock3, "images/rock3.png"},       {bank.rock4, "images/rock4.png"},
        {bank.rock5, "images/rock5.png"},
        {ScreenImages::instance().backgroundList, "./images/background.png"}};
    std::map<GLuint, std::string> files;
    for (const auto& [list, path] : sprites)
        files[static_cast<GLuint>(list)] = path;
    return files;
}

// Every quad of the game's play frame is textured, blended and alpha tested;
// the floor draws them all that way, so a quad that is not would be a fault here.
bool writeScene(const std::string& path)
{
    auto files = listFiles();
    std::ofstream out(path);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    out << "projection";
    for (GLfloat value : projection)
        out << ' ' << value;
    out << '\n';
    for (const RecordedQuad& quad : recordedQuads) {
        if (!files.count(quad.list) || !quad.textured || !quad.blended || !quad.alphaTested) {
            std::fprintf(stderr, "frame_bench: list %u is not a blended sprite\n", quad.list);
            return false;
        }
        out << "quad " << files[quad.list];
        for (GLfloat value : quad.colour)
            out << ' ' << value;
        for (GLfloat value : quad.modelview)
            out << ' ' << value;
        out << '\n';
    }
    return static_cast<bool>(out);
}

void openGameWindow(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(windowWidth, windowHeight);
    glutCreateWindow("Orbivane frame bench");
    glutPositionWindow(100, 100);
    glutDisplayFunc([] {});
    glutMainLoopEvent();
    Camera::instance().reshape(windowWidth, windowHeight);
    setFixedGlState();
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Whether swaps follow the display's refresh: the period of back-to-back
// swaps of the title screen (the game's own title frame), after the game's
// own request for one swap per refresh.
int swapPacing()
{
    std::printf("swap control offered: EXT %d, MESA %d, SGI %d\n",
                glxOffers("GLX_EXT_swap_control"), glxOffers("GLX_MESA_swap_control"),
                glxOffers("GLX_SGI_swap_control"));
    const char* used = requestSwapPerRefresh();
    std::printf("swap control used: %s\n", used != nullptr ? used : "none");
    unsigned interval = 0;
    if (glxOffers("GLX_EXT_swap_control"))
        glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_SWAP_INTERVAL_EXT,
                         &interval);
    constexpr int swaps = 120;
    std::vector<double> periods;
    auto& screens = ScreenImages::instance();
    for (int i = 0; i < swaps; ++i) {
        auto start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        screens.drawScreen(ScreenImage::Title);
        glutSwapBuffers();
        glutMainLoopEvent();
        periods.push_back(millisecondsSince(start));
    }
    std::printf("swap_interval=%u swap_period_ms=%.2f (median of %d title frames)\n", interval,
                percentile(periods, 0.5), swaps);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    bench::countNewsOnThisThread();
    openGameWindow(argc, argv);
    auto& screens = ScreenImages::instance();
    PngPrefetch noneDecodedAhead;
    screens.loadTitle(noneDecodedAhead);
    screens.loadOthers(noneDecodedAhead);
    screens.setRect(fieldTop, fieldRight, fieldBottom, fieldLeft);
    if (options.swapPacing)
        return swapPacing();
    spriteBank = std::make_unique<SpriteBank>();
    bench::buildPlayState(options.masses);
    const auto snapshot = bench::PlayStateSnapshot::take();
    const size_t particles = particleField->positions.size();
    const int32_t rocks = rockField->rockCount();

    recording = true;
    drawPlayfield();
    glFinish();
    recording = false;
    if (!options.scenePath.empty() && !writeScene(options.scenePath))
        return EXIT_FAILURE;

    std::vector<double> frameMs, tickMs;
    frameMs.reserve(static_cast<size_t>(options.frames));  // no allocation of ours is counted
    tickMs.reserve(static_cast<size_t>(options.frames));
    bench::AllocationCount frameAllocations, tickAllocations;
    for (int frame = 0; frame < options.frames; ++frame) {
        if (frame % bench::ticksPerRestore == 0)
            snapshot.restore();
        auto before = bench::allocationsSoFar();
        auto start = Clock::now();
        bench::tick();
        tickMs.push_back(millisecondsSince(start));
        auto afterTick = bench::allocationsSoFar();
        start = Clock::now();
        drawPlayfield();
        glFinish();
        frameMs.push_back(millisecondsSince(start));
        auto afterFrame = bench::allocationsSoFar();
        // The first frames after a restore or at the start warm caches;
        // allocations are counted in the steady frames only.
        if (frame % bench::ticksPerRestore >= 2) {
            tickAllocations.news += (afterTick - before).news;
            tickAllocations.mallocs += (afterTick - before).mallocs;
            frameAllocations.news += (afterFrame - afterTick).news;
            frameAllocations.mallocs += (afterFrame - afterTick).mallocs;
        }
        glutSwapBuffers();
        glutMainLoopEvent();
    }
    if (!options.timesPath.empty()) {
        std::ofstream out(options.timesPath, std::ios::app);
        for (size_t i = 0; i < frameMs.size(); ++i)
            out << frameMs[i] << ' ' << tickMs[i] << '\n';
    }
    int counted = 0;
    for (int frame = 0; frame < options.frames; ++frame)
        counted += frame % bench::ticksPerRestore >= 2 ? 1 : 0;
    double perFrame = counted > 0 ? 1.0 / counted : 0;
    std::printf("game frame: %d frames, %zu quads (%zu particles, %d rocks, %d masses): "
                "median %.3f ms, p99 %.3f ms; tick median %.4f ms; per frame %.2f new / %.2f "
                "malloc, per tick %.2f new / %.2f malloc\n",
                options.frames, recordedQuads.size(), particles, rocks, options.masses,
                percentile(frameMs, 0.5), percentile(frameMs, 0.99), percentile(tickMs, 0.5),
                static_cast<double>(frameAllocations.news) * perFrame,
                static_cast<double>(frameAllocations.mallocs) * perFrame,
                static_cast<double>(tickAllocations.news) * perFrame,
                static_cast<double>(tickAllocations.mallocs) * perFrame);
    releasePlayfield();
    return 0;
}
