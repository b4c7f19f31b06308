#include "tests/gl_fixture.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "app/camera.h"

namespace {

int testWindow = 0;

// A busy X server can refuse a connection for a moment while many test
// processes start and stop; the toolkit would end the process on the first
// refusal, so wait until the display answers.
void waitForDisplay()
{
    constexpr int attempts = 50;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        Display* display = XOpenDisplay(nullptr);
        if (display) {
            XCloseDisplay(display);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

std::string sourcePath(const std::string& relative)
{
    return std::string(ORBIVANE_SOURCE_DIR) + "/" + relative;
}

void ensureGlContext()
{
    if (testWindow != 0) {
        glutSetWindow(testWindow);
        return;
    }
    waitForDisplay();
    int argc = 1;
    char name[] = "orbivane-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(windowWidth, windowHeight);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    testWindow = glutCreateWindow("Orbivane test");
    glutDisplayFunc([] {});
    pumpEvents(50);
}

void pumpEvents(int milliseconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        glutMainLoopEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

int glInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

bool glEnabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

std::vector<float> glColor()
{
    std::vector<float> colour(4);
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    return colour;
}

std::vector<unsigned char> readPixels(int x, int y, int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void GlTest::SetUp() { ensureGlContext(); }
