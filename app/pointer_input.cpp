#include "app/pointer_input.h"

#include "app/camera.h"
#include "app/game_flow.h"
#include "app/play_controls.h"
#include "world/shared_state.h"

namespace {

constexpr unsigned char escapeKey = 27;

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

void pointerButton(PointerButton button, bool isDown, int x, int y)
{
    const PictureFit& fit = Camera::instance().fit;
    if (isDown && pressOnMenus(fit.pictureX(x), fit.pictureY(y)))
        return;
    const auto& pointer = PointerState::instance();
    playPointerButton(pointer.worldX, pointer.worldY, button == PointerButton::Left,
                      button == PointerButton::Right, isDown);
}

void pointerDragged(int x, int y, HeldModifiers held)
{
    auto& pointer = PointerState::instance();
    pointer.mapFromWindow(x, y);
    shiftHeld = held.shift && !held.ctrl && !held.alt && !held.super;
    playPointerMoved(pointer.worldX, pointer.worldY);
}

void pointerHovered(int x, int y)
{
    auto& pointer = PointerState::instance();
    pointer.mapFromWindow(x, y);
    playPointerMoved(pointer.worldX, pointer.worldY);
}

bool keyEndsGame(unsigned char key) { return key == escapeKey; }
