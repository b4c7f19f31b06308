// The floor for the game's start-up: a freeglut program that opens the same
// 1024 x 768 double-buffered window at the same place, clears it once to a
// colour no other frame shows, swaps, and then only waits for events.
// window_probe times both from process start to that first frame on screen.

#include <GL/freeglut.h>

namespace {

constexpr int windowWidth = 1024;  // pixels, as the game's window
constexpr int windowHeight = 768;
constexpr int windowX = 100;
constexpr int windowY = 100;

void display()
{
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

}  // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(windowWidth, windowHeight);
    glutCreateWindow("Orbivane floor");
    glutPositionWindow(windowX, windowY);
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}
