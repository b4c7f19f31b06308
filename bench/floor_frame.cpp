// The floor for the game's play frame: the same textured quads, with the
// same textures, sizes, colours and blending, drawn with nothing else.
//
// Reads the scene that frame_bench wrote (the projection, then per quad the
// texture file, the colour and the modelview matrix), loads each file once
// with the sprite bank's own loader, and draws every quad with the sprite
// bank's own vertices (drawSpriteQuad) under its own matrix, then glFinish,
// frame after frame. No display lists, no per-sprite state changes, no
// matrix stack, no world.
//
// Usage: floor_frame --scene FILE [--frames N] [--times FILE]

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "resources/sprite_bank.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int windowWidth = 1024;  // pixels, as the game's window
constexpr int windowHeight = 768;

struct Quad {
    GLuint texture;
    GLfloat colour[4];
    GLfloat modelview[16];
};

struct Scene {
    GLfloat projection[16];
    std::vector<Quad> quads;
};

bool readScene(const std::string& path, Scene& scene)
{
    std::ifstream in(path);
    std::map<std::string, GLuint> textures;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "projection") {
            for (GLfloat& value : scene.projection)
                fields >> value;
            continue;
        }
        std::string file;
        fields >> file;
        if (!textures.count(file))
            textures[file] = static_cast<GLuint>(loadSpriteTexture(file.c_str()));
        Quad quad{textures[file], {}, {}};
        for (GLfloat& value : quad.colour)
            fields >> value;
        for (GLfloat& value : quad.modelview)
            fields >> value;
        if (!fields)
            return false;
        scene.quads.push_back(quad);
    }
    return !scene.quads.empty();
}

// The window and the fixed state of the game's, so every fragment goes
// through the same depth test and blending.
void openWindow(int argc, char** argv, const Scene& scene)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(windowWidth, windowHeight);
    glutCreateWindow("Orbivane frame floor");
    glutPositionWindow(100, 100);
    glutDisplayFunc([] {});
    glutMainLoopEvent();
    glViewport(0, 0, windowWidth, windowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(scene.projection);
    glMatrixMode(GL_MODELVIEW);
    glShadeModel(GL_FLAT);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glClearColor(1, 1, 1, 1);
    // As the game's first reshape does: the depth buffer's first contents
    // could otherwise reject every fragment.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void drawScene(const Scene& scene)
{
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    GLuint bound = 0;
    for (const Quad& quad : scene.quads) {
        glLoadMatrixf(quad.modelview);
        glColor4fv(quad.colour);
        if (quad.texture != bound) {
            glBindTexture(GL_TEXTURE_2D, quad.texture);
            bound = quad.texture;
        }
        drawSpriteQuad();
    }
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv)
{
    bench::countNewsOnThisThread();
    std::string scenePath, timesPath;
    int frames = 300;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--scene")
            scenePath = argv[++i];
        else if (flag == "--frames")
            frames = std::atoi(argv[++i]);
        else if (flag == "--times")
            timesPath = argv[++i];
    }
    Scene scene;
    {
        // The textures need the window's context, the window needs the projection.
        std::ifstream probe(scenePath);
        std::string kind;
        probe >> kind;
        if (kind != "projection") {
            std::fprintf(stderr, "floor_frame: no scene in '%s'\n", scenePath.c_str());
            return EXIT_FAILURE;
        }
        for (GLfloat& value : scene.projection)
            probe >> value;
    }
    openWindow(argc, argv, scene);
    if (!readScene(scenePath, scene)) {
        std::fprintf(stderr, "floor_frame: cannot read the scene '%s'\n", scenePath.c_str());
        return EXIT_FAILURE;
    }
    drawScene(scene);
    glFinish();

    std::vector<double> frameMs;
    frameMs.reserve(static_cast<size_t>(frames));  // no allocation of ours is counted
    bench::AllocationCount allocations;
    for (int frame = 0; frame < frames; ++frame) {
        auto before = bench::allocationsSoFar();
        auto start = Clock::now();
        drawScene(scene);
        glFinish();
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        auto made = bench::allocationsSoFar() - before;
        allocations.news += made.news;
        allocations.mallocs += made.mallocs;
        glutSwapBuffers();
        glutMainLoopEvent();
    }
    if (!timesPath.empty()) {
        std::ofstream out(timesPath, std::ios::app);
        for (double ms : frameMs)
            out << ms << '\n';
    }
    std::printf("floor frame: %d frames, %zu quads: median %.3f ms, p99 %.3f ms; per frame "
                "%.2f new / %.2f malloc\n",
                frames, scene.quads.size(), percentile(frameMs, 0.5), percentile(frameMs, 0.99),
                static_cast<double>(allocations.news) / frames,
                static_cast<double>(allocations.mallocs) / frames);
    return 0;
}
