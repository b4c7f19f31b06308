#include "desktop/desktop_context.h"

#include <GL/glx.h>
#include <X11/Xatom.h>

#include <iterator>

namespace {

constexpr long windowManagerNameBytes = 256;

DesktopAtoms internAtoms(Display* display)
{
    // One request for all of them, in the order of DesktopAtoms.
    char* names[] = {const_cast<char*>("_NET_SUPPORTED"), const_cast<char*>("_NET_WORKAREA"),
                     const_cast<char*>("_NET_REQUEST_FRAME_EXTENTS"),
                     const_cast<char*>("_NET_FRAME_EXTENTS"), const_cast<char*>("_NET_WM_PID"),
                     const_cast<char*>("_NET_WM_ICON"), const_cast<char*>("_NET_WM_NAME"),
                     const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("_NET_SUPPORTING_WM_CHECK")};
    Atom atoms[std::size(names)] = {};
    XInternAtoms(display, names, static_cast<int>(std::size(names)), False, atoms);
    return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7],
            atoms[8]};
}

int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Each end syncs, so the errors of earlier requests still reach the handler
// they were made under, and those of the requests made meanwhile reach none.
XErrorTrap::XErrorTrap(Display* display) : display(display)
{
    XSync(display, False);
    previous = XSetErrorHandler(ignoreError);
}

XErrorTrap::~XErrorTrap()
{
    XSync(display, False);
    XSetErrorHandler(previous);
}

DesktopContext* desktopContext()
{
    static DesktopContext context;
    if (context.display != nullptr)
        return &context;
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr)
        return nullptr;
    context = {display, internAtoms(display)};
    return &context;
}

std::vector<long> readProperty(const DesktopContext& desktop, Window window, Atom property,
                               Atom type, long maxItems)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(desktop.display, window, property, 0, maxItems, False, type,
                                    &actualType, &format, &items, &remaining, &data);
    std::vector<long> values;
    // Xlib hands 32-bit items over as longs.
    if (status == Success && actualType == type && format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + items);
    if (data != nullptr)
        XFree(data);
    return values;
}

std::string readText(const DesktopContext& desktop, Window window, Atom property, Atom type,
                     long maxBytes)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned char* data = nullptr;
    unsigned long remaining = 0;
    // The length is counted in 32-bit units.
    int status = XGetWindowProperty(desktop.display, window, property, 0, (maxBytes + 3) / 4, False,
                                    type, &actualType, &format, &items, &remaining, &data);
    std::string text;
    if (status == Success && actualType == type && format == 8)
        text.assign(reinterpret_cast<char*>(data), items);
    if (data != nullptr)
        XFree(data);
    return text;
}

std::string windowManagerName(const DesktopContext& desktop)
{
    XErrorTrap trap(desktop.display);
    std::vector<long> check = readProperty(desktop, DefaultRootWindow(desktop.display),
                                           desktop.atoms.supportingWmCheck, XA_WINDOW, 1);
    if (check.empty())
        return {};
    return readText(desktop, Window(check[0]), desktop.atoms.wmName, desktop.atoms.utf8String,
                    windowManagerNameBytes);
}
