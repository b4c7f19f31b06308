#include "app/camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <initializer_list>

#include "world/numeric.h"

namespace {

// The aspect is fixed rather than taken from the window: the picture is
// always 4:3, fitted into whatever size the window was given.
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
    fit = PictureFit::forWindow(w, h);
    const WindowRect& picture = fit.picture;
    // GL counts rows from the bottom, the window from the top.
    glViewport(picture.left, h - picture.top - picture.height, picture.width, picture.height);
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

void Camera::clearBars() const
{
    if (fit.fillsWindow())
        return;
    GLfloat pictureClear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, pictureClear);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    for (const WindowRect& bar : {fit.barBefore(), fit.barAfter()}) {
        glScissor(bar.left, fit.window.height - bar.top - bar.height, bar.width, bar.height);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glClearColor(pictureClear[0], pictureClear[1], pictureClear[2], pictureClear[3]);
}

double Camera::viewExtent() const
{
    float halfField = static_cast<float>(fieldOfView * 0.5);
    return std::fabs(translationZ) * std::tan(degreesToRadians(halfField));
}
