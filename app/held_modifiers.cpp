#include "app/held_modifiers.h"

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// The state bits of the modifiers whose keys a layout may move.
struct ModifierBits {
    unsigned alt = 0;
    unsigned super = 0;
};

ModifierBits readModifierBits(Display* display)
{
    ModifierBits bits;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr)
        return bits;
    for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier) {
        for (int slot = 0; slot < map->max_keypermod; ++slot) {
            KeyCode code = map->modifiermap[modifier * map->max_keypermod + slot];
            if (code == 0)
                continue;
            KeySym key = XkbKeycodeToKeysym(display, code, 0, 0);
            if (key == XK_Alt_L || key == XK_Alt_R || key == XK_Meta_L || key == XK_Meta_R)
                bits.alt |= 1u << modifier;
            if (key == XK_Super_L || key == XK_Super_R || key == XK_Hyper_L || key == XK_Hyper_R)
                bits.super |= 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return bits;
}

}  // namespace

HeldModifiers modifiersInServerState(_XDisplay* display, unsigned state)
{
    // The game has one display; its modifier map is read once.
    static const ModifierBits bits = readModifierBits(display);
    return {(state & ShiftMask) != 0, (state & ControlMask) != 0, (state & bits.alt) != 0,
            (state & bits.super) != 0};
}

HeldModifiers modifiersHeldNow()
{
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr)
        return {false, false, false, false};
    Window root = None;
    Window child = None;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned state = 0;
    // The state comes back even when the pointer is on another screen.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                  &windowY, &state);
    return modifiersInServerState(display, state);
}
