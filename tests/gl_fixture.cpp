#include "tests/gl_fixture.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <chrono>
#include <thread>

#include "app/camera.h"

namespace {

int testWindow = 0;

// An X server started without -noreset resets whenever its last client
// leaves and refuses connections meanwhile; the toolkit ends the process on
// the first refusal. So wait until the display answers, and hold that
// connection until the toolkit has its own, so no reset falls in between.
Display* holdDisplay()
{
    constexpr int attempts = 50;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

// The suite runs tests side by side, and every test's window opens at the
// same place. Redirected, a window keeps its picture off screen, so reading
// the window back gives its own pixels even where another test's window
// covers it.
void keepPictureOffScreen()
{
    Display* display = glXGetCurrentDisplay();
    int eventBase = 0;
    int errorBase = 0;
    if (XCompositeQueryExtension(display, &eventBase, &errorBase))
        XCompositeRedirectWindow(display, glXGetCurrentDrawable(), CompositeRedirectAutomatic);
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
    Display* held = holdDisplay();
    int argc = 1;
    char name[] = "orbivane-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(windowWidth, windowHeight);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    testWindow = glutCreateWindow("Orbivane test");
    keepPictureOffScreen();
    if (held)
        XCloseDisplay(held);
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

void markBuffers()
{
    glClearColor(0, 0, 1, 1);
    glClearDepth(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(1, 1, 1, 1);
    glClearDepth(1);
}

namespace {

bool centreMarksKept(bool colourKept)
{
    GLfloat depth = -1;
    glReadPixels(windowWidth / 2, windowHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    bool depthKept = depth == 0.0f;
    EXPECT_EQ(colourKept, depthKept) << "only one of the buffers was cleared";
    return colourKept;
}

}  // namespace

bool marksKept()
{
    GLubyte colour[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(windowWidth / 2, windowHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, colour);
    return centreMarksKept(colour[0] == 0 && colour[1] == 0 && colour[2] == 255);
}

bool shownMarksKept()
{
    Display* display = glXGetCurrentDisplay();
    XSync(display, False);
    // The window counts rows from the top, GL from the bottom.
    XImage* image = XGetImage(display, glXGetCurrentDrawable(), windowWidth / 2,
                              windowHeight - 1 - windowHeight / 2, 1, 1, AllPlanes, ZPixmap);
    EXPECT_NE(image, nullptr);
    if (!image)
        return false;
    unsigned long pixel = XGetPixel(image, 0, 0);
    bool blue = (pixel & image->red_mask) == 0 && (pixel & image->green_mask) == 0 &&
                (pixel & image->blue_mask) == image->blue_mask;
    XDestroyImage(image);
    return centreMarksKept(blue);
}

void GlTest::SetUp() { ensureGlContext(); }
