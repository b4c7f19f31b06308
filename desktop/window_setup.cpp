#include "desktop/window_setup.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "desktop/monitor_layout.h"
#include "desktop/window_naming.h"

namespace {

using Clock = std::chrono::steady_clock;

// A window manager answers a request for frame extents within a few of its
// event loops; one that never answers costs the start-up this much.
constexpr auto frameExtentsWait = std::chrono::milliseconds(200);
// Window managers list a few hundred atoms at most.
constexpr long supportedAtomsRead = 4096;
constexpr long areaItems = 4;    // x, y, width, height
constexpr long extentItems = 4;  // left, right, top, bottom

// Whether a running window manager lists the atom among what it supports.
bool windowManagerSupports(const DesktopContext& desktop, Atom wanted)
{
    std::vector<long> listed = readProperty(desktop, DefaultRootWindow(desktop.display),
                                            desktop.atoms.supported, XA_ATOM, supportedAtomsRead);
    return std::find(listed.begin(), listed.end(), static_cast<long>(wanted)) != listed.end();
}

// A window manager is the one client that redirects the root's children,
// whether or not it names itself.
bool windowManagerRuns(Display* display)
{
    XWindowAttributes root{};
    return XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0 &&
           (root.all_event_masks & SubstructureRedirectMask) != 0;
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

// Asks the window manager what frame it will put around the window, not yet
// mapped, and waits a moment for the answer; no frame when none comes.
FrameExtents frameExtents(const DesktopContext& desktop, Window window)
{
    Display* display = desktop.display;
    // The toolkit's own events on the window are kept as they are.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return {0, 0, 0, 0};
    XSelectInput(display, window, attributes.your_event_mask | PropertyChangeMask);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = desktop.atoms.requestFrameExtents;
    request.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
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

Desktop readDesktop(const DesktopContext& desktop, Window window)
{
    Display* display = desktop.display;
    Desktop read{};
    read.managed = windowManagerRuns(display);
    std::vector<long> area = read.managed ? readProperty(desktop, DefaultRootWindow(display),
                                                         desktop.atoms.workArea, XA_CARDINAL,
                                                         areaItems)
                                          : std::vector<long>{};
    read.hasWorkArea = area.size() == areaItems;
    Screen* screen = DefaultScreenOfDisplay(display);
    read.usable = read.hasWorkArea
                      ? ScreenArea{int(area[0]), int(area[1]), int(area[2]), int(area[3])}
                      : ScreenArea{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
    // i3, for one, cannot tell its frame: the window is then placed as if it had none.
    read.frame = read.managed && windowManagerSupports(desktop, desktop.atoms.requestFrameExtents)
                     ? frameExtents(desktop, window)
                     : FrameExtents{0, 0, 0, 0};
    return read;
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

}  // namespace

WindowPlace placeAndName(const DesktopContext& desktop, Window window, const ScreenArea& preferred,
                         const std::vector<unsigned long>& icon)
{
    Display* display = desktop.display;
    nameWindow(desktop, window, icon);
    // The frame a window manager tells depends on whether the window can be
    // resized, so the hints say it cannot before the frame is asked for.
    fixSizeHints(display, window, {{0, 0, preferred.width, preferred.height}, false});
    WindowPlace place =
        placeOnMonitor(preferred, readMonitorLayout(desktop), readDesktop(desktop, window));
    fixSizeHints(display, window, place);
    const ScreenArea& area = place.area;
    // A window manager places the frame's corner where the window is asked to go.
    if (place.positioned)
        XMoveResizeWindow(display, window, area.x, area.y, area.width, area.height);
    else
        XResizeWindow(display, window, area.width, area.height);
    return place;
}
