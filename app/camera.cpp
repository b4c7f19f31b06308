#include "app/camera.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cmath>

#include "world/numeric.h"

namespace {

// The aspect is fixed rather than taken from the window: the window is always
// 1024 x 768 and the view must not change if a stray size slips through.
constexpr double viewAspect = 1.3333333333333333;
constexpr double nearPlane = 0.001;  // world units
constexpr double farPlane = 200.0;

}  // namespace

Camera& Camera::instance()
{
    static Camera camera;
    return camera;
}

void Camera::reshape(int w, int h)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (w != windowWidth || h != windowHeight) {
        // Snap back; the reshape that follows sets the view.
        glutReshapeWindow(windowWidth, windowHeight);
        return;
    }
    width = windowWidth;
    height = windowHeight;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, viewAspect, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    apply();
}

void Camera::apply() const
{
    glLoadIdentity();
    glTranslatef(static_cast<float>(translationX), static_cast<float>(translationY),
                 static_cast<float>(translationZ));
}

double Camera::viewExtent() const
{
    float halfField = static_cast<float>(fieldOfView * 0.5);
    return std::fabs(translationZ) * std::tan(degreesToRadians(halfField));
}
