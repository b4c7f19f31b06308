#include "desktop/frame_extents.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// openbox and icewm answer a request for frame extents within a few
// milliseconds; a busy machine gets this much before the window is mapped
// unframed, and the frame drawn is measured after the map instead.
constexpr auto frameExtentsWait = std::chrono::milliseconds(50);
// A window manager maps a new window within a few of its event loops.
constexpr auto showWait = std::chrono::milliseconds(500);
constexpr int showPollMs = 2;
// Window managers that list _NET_REQUEST_FRAME_EXTENTS but never answer it.
const char* const silentWindowManagers[] = {"Fluxbox"};
constexpr long extentItems = 4;  // left, right, top, bottom

// Whether the running window manager names itself as one that never answers.
bool knownNotToAnswer(const DesktopContext& desktop)
{
    std::string name = windowManagerName(desktop);
    return std::find(std::begin(silentWindowManagers), std::end(silentWindowManagers), name) !=
           std::end(silentWindowManagers);
}

Bool isPropertyChangeOf(Display*, XEvent* event, XPointer window)
{
    return event->type == PropertyNotify &&
           event->xproperty.window == *reinterpret_cast<Window*>(window);
}

// Waits until the window's frame extents change or the deadline passes.
// Every property change of the window is taken from the queue: the module
// alone asks for them, and only while it waits here.
bool frameExtentsChange(const DesktopContext& desktop, Window window, Clock::time_point deadline)
{
    XEvent event;
    while (true) {
        while (XCheckIfEvent(desktop.display, &event, isPropertyChangeOf,
                             reinterpret_cast<XPointer>(&window)))
            if (event.xproperty.atom == desktop.atoms.frameExtents)
                return true;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd connection{ConnectionNumber(desktop.display), POLLIN, 0};
        if (left.count() <= 0 || poll(&connection, 1, static_cast<int>(left.count())) <= 0)
            return false;
    }
}

void requestFrameExtents(const DesktopContext& desktop, Window window)
{
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = desktop.atoms.requestFrameExtents;
    request.xclient.format = 32;
    XSendEvent(desktop.display, DefaultRootWindow(desktop.display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

// Waits until the window shows or the wait runs out; whether it shows.
bool shows(Display* display, Window window)
{
    auto deadline = Clock::now() + showWait;
    XWindowAttributes attributes{};
    while (XGetWindowAttributes(display, window, &attributes) != 0) {
        if (attributes.map_state == IsViewable)
            return true;
        if (Clock::now() >= deadline)
            return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, showPollMs);
    }
    return false;
}

// The window's ancestor that is a child of the root: the window itself
// where no window manager re-parents it.
Window topLevelAncestor(Display* display, Window window)
{
    while (true) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return window;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == None)
            return window;
        window = parent;
    }
}

}  // namespace

FrameExtents toldFrameExtents(const DesktopContext& desktop, Window window)
{
    Display* display = desktop.display;
    // The toolkit's own events on the window are kept as they are.
    XWindowAttributes attributes{};
    if (knownNotToAnswer(desktop) || XGetWindowAttributes(display, window, &attributes) == 0)
        return {0, 0, 0, 0};
    XSelectInput(display, window, attributes.your_event_mask | PropertyChangeMask);
    requestFrameExtents(desktop, window);
    auto deadline = Clock::now() + frameExtentsWait;
    auto read = [&] {
        return readProperty(desktop, window, desktop.atoms.frameExtents, XA_CARDINAL, extentItems);
    };
    std::vector<long> extents = read();
    while (extents.size() < extentItems && frameExtentsChange(desktop, window, deadline))
        extents = read();
    XSelectInput(display, window, attributes.your_event_mask);
    if (extents.size() < extentItems)
        return {0, 0, 0, 0};
    return {int(extents[0]), int(extents[1]), int(extents[2]), int(extents[3])};
}

FrameExtents drawnFrameExtents(const DesktopContext& desktop, Window window)
{
    Display* display = desktop.display;
    if (!shows(display, window))
        return {0, 0, 0, 0};
    XErrorTrap trap(display);
    Window frame = topLevelAncestor(display, window);
    XWindowAttributes inner{}, outer{};
    int x = 0, y = 0;
    Window child = None;
    if (frame == window || XGetWindowAttributes(display, window, &inner) == 0 ||
        XGetWindowAttributes(display, frame, &outer) == 0 ||
        !XTranslateCoordinates(display, window, frame, 0, 0, &x, &y, &child))
        return {0, 0, 0, 0};
    // Borders count as frame: the window's own lies inside the frame window, the frame's outside it.
    int left = x - inner.border_width + outer.border_width;
    int top = y - inner.border_width + outer.border_width;
    int outerWidth = outer.width + 2 * outer.border_width;
    int outerHeight = outer.height + 2 * outer.border_width;
    int innerWidth = inner.width + 2 * inner.border_width;
    int innerHeight = inner.height + 2 * inner.border_width;
    return {left, outerWidth - innerWidth - left, top, outerHeight - innerHeight - top};
}
