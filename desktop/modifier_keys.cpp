#include "desktop/modifier_keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "desktop/desktop_context.h"

// Xlib's interface for what converts events as they arrive; it defines min
// and max as macros, so it comes after every C++ header.
#include <X11/Xlibint.h>
#include <X11/extensions/XKBproto.h>

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// The state bits of the modifiers whose keys a layout may move.
struct ModifierMap {
    unsigned alt = 0;
    unsigned super = 0;
    bool current = false;  // false until read, and again once the server announces a new one
};
ModifierMap modifierMap;
bool mapWatched = false;
WireToEvent xkbEventsToXlib = nullptr;

ModifierMap readModifierMap(Display* display)
{
    ModifierMap read;
    read.current = true;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr)
        return read;
    for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier) {
        for (int slot = 0; slot < map->max_keypermod; ++slot) {
            KeyCode code = map->modifiermap[modifier * map->max_keypermod + slot];
            if (code == 0)
                continue;
            KeySym key = XkbKeycodeToKeysym(display, code, 0, 0);
            if (key == XK_Alt_L || key == XK_Alt_R || key == XK_Meta_L || key == XK_Meta_R)
                read.alt |= 1u << modifier;
            if (key == XK_Super_L || key == XK_Super_R || key == XK_Hyper_L || key == XK_Hyper_R)
                read.super |= 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return read;
}

// Xlib reads events off the connection for the toolkit's loop and for every
// reply, and converts each through this before it queues it: a new keyboard
// or a changed map makes the modifier map read again when next needed.
Bool noteKeyboardChange(Display* display, XEvent* event, xEvent* wire)
{
    int kind = reinterpret_cast<const xkbAnyEvent*>(wire)->xkbType;
    if (kind == XkbNewKeyboardNotify || kind == XkbMapNotify)
        modifierMap.current = false;
    return xkbEventsToXlib(display, event, wire);
}

// An XKB server tells a client that uses XKB, as Xlib does, of a new map
// through XKB's own notifications instead of the core MappingNotify.
void watchModifierMap(Display* display)
{
    mapWatched = true;
    int opcode = 0, eventBase = 0, errorBase = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor))
        return;
    constexpr unsigned long changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, changes, changes);
    xkbEventsToXlib = XESetWireToEvent(display, eventBase, noteKeyboardChange);
}

}  // namespace

HeldModifiers modifierKeysInState(unsigned state)
{
    const DesktopContext* desktop = desktopContext();
    if (desktop == nullptr)
        return {false, false, false, false};
    if (!mapWatched)
        watchModifierMap(desktop->display);
    if (!modifierMap.current)
        modifierMap = readModifierMap(desktop->display);
    return {(state & ShiftMask) != 0, (state & ControlMask) != 0, (state & modifierMap.alt) != 0,
            (state & modifierMap.super) != 0};
}

HeldModifiers modifierKeysHeldNow()
{
    const DesktopContext* desktop = desktopContext();
    if (desktop == nullptr)
        return {false, false, false, false};
    Display* display = desktop->display;
    Window root = None;
    Window child = None;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned state = 0;
    // The state comes back even when the pointer is on another screen. Its
    // reply is read after any map change the server sent before it.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                  &windowY, &state);
    return modifierKeysInState(state);
}
