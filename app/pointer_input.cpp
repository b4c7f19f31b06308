#include "app/pointer_input.h"

#include <GL/freeglut.h>

#include "app/camera.h"
#include "app/game_flow.h"
#include "app/play_controls.h"
#include "world/shared_state.h"

namespace {

constexpr unsigned char escapeKey = 27;

// Each Shift key on its own, so releasing one while the other is held keeps
// Shift held. A Shift that the button events report but no key event has
// shown (held since before the window had the focus) counts until a Shift
// key is released or a button event reports it gone.
struct ModifierKeys {
    bool leftShift = false;
    bool rightShift = false;
    bool untrackedShift = false;
    bool ctrl = false;
    bool alt = false;
    bool super = false;

    bool shift() const { return leftShift || rightShift || untrackedShift; }
};
ModifierKeys heldModifiers;

double clampToRange(double value, double high)
{
    if (value < 0)
        return 0;
    if (value > high)
        return high;
    return value;
}

}  // namespace

PointerState& PointerState::instance()
{
    static PointerState pointer;
    return pointer;
}

void PointerState::mapToWorld(double x, double y)
{
    const auto& camera = Camera::instance();
    x = clampToRange(x, camera.width);
    y = clampToRange(y, camera.height);
    // Integer halves, and the height's half for both axes: the view is 4/3 as
    // wide as it is high, so one pixel is the same distance either way.
    float cx = static_cast<float>(x - camera.width / 2);
    float cy = static_cast<float>(y - camera.height / 2);
    double k = 1.0 / (camera.height / 2);
    double extent = camera.viewExtent();
    worldX = static_cast<float>(extent * (cx * k) - camera.translationX);
    worldY = static_cast<float>(extent * -(cy * k) - camera.translationY);
}

void PointerState::mapFromWindow(int x, int y)
{
    const PictureFit& fit = Camera::instance().fit;
    mapToWorld(fit.pictureX(x), fit.pictureY(y));
}

void pointerButton(int button, int state, int x, int y)
{
    bool isDown = state == GLUT_DOWN;
    const PictureFit& fit = Camera::instance().fit;
    if (isDown && pressOnMenus(fit.pictureX(x), fit.pictureY(y)))
        return;
    const auto& pointer = PointerState::instance();
    playPointerButton(pointer.worldX, pointer.worldY, button == GLUT_LEFT_BUTTON,
                      button == GLUT_RIGHT_BUTTON, isDown);
}

void pointerDragged(int x, int y)
{
    auto& pointer = PointerState::instance();
    pointer.mapFromWindow(x, y);
    shiftHeld = heldModifiers.shift() && !heldModifiers.ctrl && !heldModifiers.alt &&
                !heldModifiers.super;
    playPointerMoved(pointer.worldX, pointer.worldY);
}

void pointerHovered(int x, int y)
{
    auto& pointer = PointerState::instance();
    pointer.mapFromWindow(x, y);
    playPointerMoved(pointer.worldX, pointer.worldY);
}

void keyPressed(unsigned char key)
{
    if (key == escapeKey)
        glutDestroyWindow(glutGetWindow());
}

void modifiersReported(int glutModifiers)
{
    bool shift = (glutModifiers & GLUT_ACTIVE_SHIFT) != 0;
    if (!shift)
        heldModifiers.leftShift = heldModifiers.rightShift = false;
    heldModifiers.untrackedShift = shift && !heldModifiers.leftShift && !heldModifiers.rightShift;
    heldModifiers.ctrl = (glutModifiers & GLUT_ACTIVE_CTRL) != 0;
    heldModifiers.alt = (glutModifiers & GLUT_ACTIVE_ALT) != 0;
    // This toolkit reports Super in no button event, so only its key events
    // clear it.
    heldModifiers.super = heldModifiers.super || (glutModifiers & GLUT_ACTIVE_SUPER) != 0;
}

void specialKeyChanged(int specialKey, bool down)
{
    switch (specialKey) {
    case GLUT_KEY_SHIFT_L:
        heldModifiers.leftShift = down;
        heldModifiers.untrackedShift = false;
        break;
    case GLUT_KEY_SHIFT_R:
        heldModifiers.rightShift = down;
        heldModifiers.untrackedShift = false;
        break;
    case GLUT_KEY_CTRL_L:
    case GLUT_KEY_CTRL_R:
        heldModifiers.ctrl = down;
        break;
    case GLUT_KEY_ALT_L:
    case GLUT_KEY_ALT_R:
        heldModifiers.alt = down;
        break;
    case GLUT_KEY_SUPER_L:
    case GLUT_KEY_SUPER_R:
        heldModifiers.super = down;
        break;
    default:
        break;
    }
}
