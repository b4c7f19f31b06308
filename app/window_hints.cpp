#include "app/window_hints.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "app/camera.h"
#include "app/window_naming.h"

namespace {

// A window manager answers a request for frame extents within a few of its
// event loops; one that never answers costs the start-up this much.
constexpr auto frameExtentsWait = std::chrono::milliseconds(200);
constexpr auto frameExtentsPoll = std::chrono::milliseconds(5);
// Window managers list a few hundred atoms at most.
constexpr long supportedAtomsRead = 4096;

struct FirstMap {
    bool armed = false;
    int preferredX = 0;
    int preferredY = 0;
    std::vector<unsigned long> icon;
};
FirstMap firstMap;

int widthPlaced = windowWidth;
int heightPlaced = windowHeight;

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

// A window manager is the one client that redirects the root's children,
// whether or not it names itself.
bool windowManagerRuns(Display* display)
{
    XWindowAttributes root{};
    return XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0 &&
           (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// Asks the window manager what frame it will put around the window, not yet
// mapped, and waits a moment for the answer; no frame when none comes.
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

Desktop readDesktop(Display* display, Window window)
{
    Desktop desktop{};
    desktop.managed = windowManagerRuns(display);
    long area[4];
    desktop.hasWorkArea = desktop.managed && readProperty(display, DefaultRootWindow(display),
                                                          "_NET_WORKAREA", XA_CARDINAL, area, 4);
    Screen* screen = DefaultScreenOfDisplay(display);
    desktop.usable = desktop.hasWorkArea
                         ? ScreenArea{int(area[0]), int(area[1]), int(area[2]), int(area[3])}
                         : ScreenArea{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
    // i3, for one, cannot tell its frame: the window is then placed as if it had none.
    desktop.frame = desktop.managed && windowManagerSupports(display, "_NET_REQUEST_FRAME_EXTENTS")
                        ? frameExtents(display, window)
                        : FrameExtents{0, 0, 0, 0};
    return desktop;
}

// Smallest and largest size both the given size; the position with them
// where the game chooses one, and none otherwise, for the window manager
// to choose.
void fixSizeHints(Display* display, Window window, const WindowPlace& place)
{
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
        return;
    long supplied = 0;
    XGetWMNormalHints(display, window, hints, &supplied);
    hints->flags &= ~(USPosition | PPosition);
    hints->flags |= PSize | PMinSize | PMaxSize | (place.positioned ? PPosition : 0);
    hints->x = place.area.x;
    hints->y = place.area.y;
    hints->width = hints->min_width = hints->max_width = place.area.width;
    hints->height = hints->min_height = hints->max_height = place.area.height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

void placeAndName(Display* display, Window window)
{
    nameWindow(display, window, firstMap.icon);
    // The frame a window manager tells depends on whether the window can be
    // resized, so the hints say it cannot before the frame is asked for.
    fixSizeHints(display, window, {{0, 0, windowWidth, windowHeight}, false});
    WindowPlace place =
        placeOnDesktop(firstMap.preferredX, firstMap.preferredY, readDesktop(display, window));
    fixSizeHints(display, window, place);
    const ScreenArea& area = place.area;
    // A window manager places the frame's corner where the window is asked to go.
    if (place.positioned)
        XMoveResizeWindow(display, window, area.x, area.y, area.width, area.height);
    else
        XResizeWindow(display, window, area.width, area.height);
    widthPlaced = area.width;
    heightPlaced = area.height;
}

}  // namespace

WindowPlace placeOnDesktop(int preferredX, int preferredY, const Desktop& desktop)
{
    const ScreenArea& usable = desktop.usable;
    const FrameExtents& frame = desktop.frame;
    int roomWidth = usable.width - frame.left - frame.right;
    int roomHeight = usable.height - frame.top - frame.bottom;
    // Width and height from one scale, so the window keeps the picture's 4:3.
    double scale = std::min({1.0, double(roomWidth) / windowWidth, double(roomHeight) / windowHeight});
    int width = std::max(1, int(windowWidth * scale));
    int height = std::max(1, int(windowHeight * scale));
    int outerWidth = width + frame.left + frame.right;
    int outerHeight = height + frame.top + frame.bottom;
    if (desktop.managed && !desktop.hasWorkArea)
        return {{0, 0, width, height}, false};
    bool fitsAsPreferred = preferredX >= usable.x && preferredY >= usable.y &&
                           preferredX + outerWidth <= usable.x + usable.width &&
                           preferredY + outerHeight <= usable.y + usable.height;
    if (fitsAsPreferred)
        return {{preferredX, preferredY, width, height}, true};
    int x = std::max(usable.x, std::min(preferredX, usable.x + usable.width - outerWidth));
    int y = std::max(usable.y, std::min(preferredY, usable.y + usable.height - outerHeight));
    return {{x, y, width, height}, true};
}

void placeAndNameOnFirstMap(int preferredX, int preferredY, std::vector<unsigned long> icon)
{
    firstMap = {true, preferredX, preferredY, std::move(icon)};
}

int placedWidth() { return widthPlaced; }
int placedHeight() { return heightPlaced; }

// Stands in for Xlib's own for the whole program: the toolkit's map of its
// window comes here first, and goes on to Xlib's unchanged.
extern "C" int XMapWindow(Display* display, Window window)
{
    using MapWindow = int (*)(Display*, Window);
    static auto xlibMapWindow = reinterpret_cast<MapWindow>(dlsym(RTLD_NEXT, "XMapWindow"));
    if (firstMap.armed) {
        firstMap.armed = false;
        placeAndName(display, window);
    }
    return xlibMapWindow(display, window);
}
