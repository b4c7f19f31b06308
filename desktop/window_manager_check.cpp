#include "desktop/window_manager_check.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "desktop/desktop_context.h"

namespace {

// The window the root names as the window manager's own; None where it names none.
Window namedWindowManagerWindow(Display* display, Atom check)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, bytesAfter = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &items, &bytesAfter, &data) == Success &&
        type == XA_WINDOW && format == 32 && items == 1)
        named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr)
        XFree(data);
    return named;
}

bool windowExists(Display* display, Window window)
{
    XErrorTrap trap(display);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0;
}

}  // namespace

void forgetVanishedWindowManager()
{
    // The toolkit reports a missing display itself.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        // Held so that a window manager starting meanwhile cannot name its
        // new window between the look and the removal.
        XGrabServer(display);
        Window named = namedWindowManagerWindow(display, check);
        if (named != None && !windowExists(display, named))
            XDeleteProperty(display, DefaultRootWindow(display), check);
        XUngrabServer(display);
    }
    XCloseDisplay(display);
}
