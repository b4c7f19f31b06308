#include "app/window_hints.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/camera.h"

namespace {

// A window manager answers a request for frame extents within a few of its
// event loops; one that never answers costs the start-up this much.
constexpr auto frameExtentsWait = std::chrono::milliseconds(200);
constexpr auto frameExtentsPoll = std::chrono::milliseconds(5);
// Window managers list a few hundred atoms at most.
constexpr long supportedAtomsRead = 4096;

// The first `count` 32-bit values of a CARDINAL or WINDOW property; false
// when the property is missing or shorter.
bool readProperty(Display* display, Window window, const char* name, Atom type, long* values,
                  int count)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, count,
                                    False, type, &actualType, &format, &items, &remaining, &data);
    bool complete = status == Success && actualType == type && format == 32 &&
                    items >= static_cast<unsigned long>(count);
    if (complete)
        std::copy(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count, values);
    if (data != nullptr)
        XFree(data);
    return complete;
}

// Whether a running window manager lists the atom among what it supports.
bool windowManagerSupports(Display* display, const char* name)
{
    Atom wanted = XInternAtom(display, name, False);
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, DefaultRootWindow(display),
                                    XInternAtom(display, "_NET_SUPPORTED", False), 0,
                                    supportedAtomsRead, False, XA_ATOM, &actualType, &format,
                                    &items, &remaining, &data);
    bool listed = false;
    if (status == Success && actualType == XA_ATOM && format == 32) {
        auto* atoms = reinterpret_cast<Atom*>(data);
        listed = std::find(atoms, atoms + items, wanted) != atoms + items;
    }
    if (data != nullptr)
        XFree(data);
    return listed;
}

// The window manager's work area (the screen less its panels), else the screen.
ScreenArea usableArea(Display* display)
{
    long area[4];
    if (readProperty(display, DefaultRootWindow(display), "_NET_WORKAREA", XA_CARDINAL, area, 4))
        return {int(area[0]), int(area[1]), int(area[2]), int(area[3])};
    Screen* screen = DefaultScreenOfDisplay(display);
    return {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
}

// Asks the window manager what frame it will put around the window, and
// waits a moment for the answer; no frame when none comes.
FrameExtents frameExtents(Display* display, Window window)
{
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    long extents[4];
    auto giveUp = std::chrono::steady_clock::now() + frameExtentsWait;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (readProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, extents, 4))
            return {int(extents[0]), int(extents[1]), int(extents[2]), int(extents[3])};
        std::this_thread::sleep_for(frameExtentsPoll);
    }
    return {0, 0, 0, 0};
}

void fixSizeHints(Display* display, Window window, int width, int height)
{
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
        return;
    long supplied = 0;
    XGetWMNormalHints(display, window, hints, &supplied);
    // The position too: without it a window manager may place the window
    // by its own rules rather than where the game asks.
    hints->flags |= PPosition | PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

}  // namespace

ScreenArea placeOnDesktop(int preferredX, int preferredY, ScreenArea usable, FrameExtents frame)
{
    int roomWidth = usable.width - frame.left - frame.right;
    int roomHeight = usable.height - frame.top - frame.bottom;
    // Width and height from one scale, so the window keeps the picture's 4:3.
    double scale = std::min({1.0, double(roomWidth) / windowWidth, double(roomHeight) / windowHeight});
    int width = std::max(1, int(windowWidth * scale));
    int height = std::max(1, int(windowHeight * scale));
    int outerWidth = width + frame.left + frame.right;
    int outerHeight = height + frame.top + frame.bottom;
    int x = std::max(usable.x, std::min(preferredX, usable.x + usable.width - outerWidth));
    int y = std::max(usable.y, std::min(preferredY, usable.y + usable.height - outerHeight));
    return {x, y, width, height};
}

void placeWindowOnDesktop(int preferredX, int preferredY)
{
    Display* display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0)
        return;
    // Without a window manager, or one that cannot tell its frame (i3, for
    // one), the window is placed as if it had none. The frame is asked for
    // while the window is still managed: openbox writes a frame of zeros
    // when it lets a withdrawn window go, and a read that comes before its
    // answer to the request would take that for the answer.
    bool answers = windowManagerSupports(display, "_NET_REQUEST_FRAME_EXTENTS");
    FrameExtents frame = answers ? frameExtents(display, window) : FrameExtents{0, 0, 0, 0};
    XWithdrawWindow(display, window, DefaultScreen(display));
    ScreenArea place = placeOnDesktop(preferredX, preferredY, usableArea(display), frame);
    fixSizeHints(display, window, place.width, place.height);
    // A window manager places the frame's corner where the window is asked to go.
    XMoveResizeWindow(display, window, place.x, place.y, place.width, place.height);
    XMapWindow(display, window);
    XFlush(display);
}
