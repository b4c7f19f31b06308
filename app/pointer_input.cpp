#include "app/pointer_input.h"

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

void pointerButton(PointerButton button, bool isDown, int x, int y)
{
    const PictureFit& fit = Camera::instance().fit;
    if (isDown && pressOnMenus(fit.pictureX(x), fit.pictureY(y)))
        return;
    const auto& pointer = PointerState::instance();
    playPointerButton(pointer.worldX, pointer.worldY, button == PointerButton::Left,
                      button == PointerButton::Right, isDown);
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

bool keyEndsGame(unsigned char key) { return key == escapeKey; }

void modifiersReported(ReportedModifiers modifiers)
{
    if (!modifiers.shift)
        heldModifiers.leftShift = heldModifiers.rightShift = false;
    heldModifiers.untrackedShift =
        modifiers.shift && !heldModifiers.leftShift && !heldModifiers.rightShift;
    heldModifiers.ctrl = modifiers.ctrl;
    heldModifiers.alt = modifiers.alt;
    // The toolkit reports Super in no button event, so only its key events
    // clear it.
    heldModifiers.super = heldModifiers.super || modifiers.super;
}

void modifierKeyChanged(ModifierKey key, bool down)
{
    switch (key) {
    case ModifierKey::LeftShift:
        heldModifiers.leftShift = down;
        heldModifiers.untrackedShift = false;
        break;
    case ModifierKey::RightShift:
        heldModifiers.rightShift = down;
        heldModifiers.untrackedShift = false;
        break;
    case ModifierKey::Ctrl:
        heldModifiers.ctrl = down;
        break;
    case ModifierKey::Alt:
        heldModifiers.alt = down;
        break;
    case ModifierKey::Super:
        heldModifiers.super = down;
        break;
    default:
        break;
    }
}
