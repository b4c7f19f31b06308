#include "desktop/window_setup.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "desktop/compositor_ipc.h"
#include "desktop/frame_extents.h"
#include "desktop/monitor_layout.h"
#include "desktop/window_naming.h"

namespace {

// Window managers list a few hundred atoms at most.
constexpr long supportedAtomsRead = 4096;
constexpr long areaItems = 4;    // x, y, width, height
// The X resource database of a desktop runs to a few kilobytes.
constexpr long resourcesRead = 65536;  // bytes

// The name sway's XWayland gives its window manager (wlroots' own).
constexpr const char* swayWindowManager = "wlroots wm";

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

// The scale the desktop asks X clients to draw at, from the environment
// and from the resource database on the root as it is now.
int scaleAskedFor(const DesktopContext& desktop)
{
    std::string resources = readText(desktop, DefaultRootWindow(desktop.display),
                                     XA_RESOURCE_MANAGER, XA_STRING, resourcesRead);
    return desktopScale(std::getenv("GDK_SCALE"), resources);
}

// The desktop's areas, its scale and whether a window manager runs; its frame not read.
Desktop readDesktopAreas(const DesktopContext& desktop, const std::string& compositorSocket)
{
    Display* display = desktop.display;
    Desktop read{};
    read.managed = windowManagerRuns(display);
    std::vector<long> area = read.managed ? readProperty(desktop, DefaultRootWindow(display),
                                                         desktop.atoms.workArea, XA_CARDINAL,
                                                         areaItems)
                                          : std::vector<long>{};
    std::optional<ScreenArea> workArea;
    if (area.size() == areaItems)
        workArea = ScreenArea{int(area[0]), int(area[1]), int(area[2]), int(area[3])};
    else if (!compositorSocket.empty())  // sway's workspace: the area its bar leaves
        workArea = compositorWorkArea(compositorSocket);
    read.hasWorkArea = workArea.has_value();
    read.usable = workArea.value_or(screenNow(display));
    read.frame = {0, 0, 0, 0};
    read.scale = scaleAskedFor(desktop);
    return read;
}

Desktop readDesktop(const DesktopContext& desktop, Window window,
                    const std::string& compositorSocket)
{
    Desktop read = readDesktopAreas(desktop, compositorSocket);
    // i3, for one, cannot tell its frame: the window is then placed as if it had none.
    if (read.managed && windowManagerSupports(desktop, desktop.atoms.requestFrameExtents))
        read.frame = toldFrameExtents(desktop, window);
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

// Moves and sizes the window as placed; a window manager places the frame's
// corner where the window is asked to go.
void applyPlace(Display* display, Window window, const WindowPlace& place)
{
    fixSizeHints(display, window, place);
    const ScreenArea& area = place.area;
    if (place.positioned)
        XMoveResizeWindow(display, window, area.x, area.y, area.width, area.height);
    else
        XResizeWindow(display, window, area.width, area.height);
}

bool isZero(const FrameExtents& frame)
{
    return frame.left == 0 && frame.right == 0 && frame.top == 0 && frame.bottom == 0;
}

// sway centres the window itself in the workspace, whatever place it asks
// for, each time the window asks for a size: the room its frame takes on one
// side is kept on the other too, so the title bar stays in the workspace.
FrameExtents centredRoom(const FrameExtents& frame)
{
    int across = std::max(frame.left, frame.right);
    int down = std::max(frame.top, frame.bottom);
    return {across, across, down, down};
}

// The frame round the mapped window as drawn; sway's, which it draws round
// no X frame window, from its socket.
FrameExtents frameAsDrawn(const DesktopContext& desktop, Window window, const Placement& placement)
{
    FrameExtents frame = drawnFrameExtents(desktop, window);
    if (isZero(frame) && !placement.compositorSocket.empty())
        frame = centredRoom(compositorFrame(placement.compositorSocket, window).value_or(frame));
    return frame;
}

// Where the window lies on the screen, its frame not included.
ScreenArea windowOnScreen(Display* display, Window window)
{
    XWindowAttributes attributes{};
    int x = 0, y = 0;
    Window child = None;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return {0, 0, 0, 0};
    return {x, y, attributes.width, attributes.height};
}

bool samePlace(const WindowPlace& one, const WindowPlace& other)
{
    const ScreenArea& a = one.area;
    const ScreenArea& b = other.area;
    return one.positioned == other.positioned && a.x == b.x && a.y == b.y &&
           a.width == b.width && a.height == b.height;
}

}  // namespace

// Going by the window manager's name, a game on a display of its own inside
// a sway session does not ask the session's sway. (i3 speaks the same
// protocol, but takes the place a window asks for as the window's, not its
// frame's, so its workspace would put the title bar over its bar: it still
// places the window itself.)
std::string compositorSocket(const DesktopContext& desktop)
{
    const char* socket = std::getenv("SWAYSOCK");
    if (socket == nullptr || windowManagerName(desktop) != swayWindowManager)
        return {};
    return socket;
}

Placement placeAndName(const DesktopContext& desktop, Window window, const ScreenArea& preferred,
                       const std::vector<unsigned long>& icon)
{
    Display* display = desktop.display;
    nameWindow(desktop, window, icon);
    // The frame a window manager tells depends on whether the window can be
    // resized, so the hints say it cannot before the frame is asked for.
    fixSizeHints(display, window, {{0, 0, preferred.width, preferred.height}, false});
    std::string socket = compositorSocket(desktop);
    Placement placement{preferred, readMonitorLayout(desktop), readDesktop(desktop, window, socket),
                        socket, {}};
    placement.place = placeOnMonitor(preferred, placement.layout, placement.desktop);
    applyPlace(display, window, placement.place);
    // sway takes an X window into its tree, and frames it, once XWayland has
    // a picture of it: the background the server paints at the map is one,
    // long before the game's first frame.
    if (!socket.empty())
        XSetWindowBackground(display, window, BlackPixel(display, DefaultScreen(display)));
    return placement;
}

WindowPlace fitToDrawnFrame(const DesktopContext& desktop, Window window, const Placement& placement)
{
    if (!placement.desktop.managed)
        return placement.place;
    Desktop drawn = placement.desktop;
    drawn.frame = frameAsDrawn(desktop, window, placement);
    WindowPlace place = placeOnMonitor(placement.preferred, placement.layout, drawn);
    if (samePlace(place, placement.place))
        return placement.place;
    applyPlace(desktop.display, window, place);
    return place;
}

std::optional<WindowPlace> fitToChangedScreen(const DesktopContext& desktop, Window window,
                                              Placement& placement)
{
    Display* display = desktop.display;
    placement.layout = readMonitorLayout(desktop);
    Desktop now = readDesktopAreas(desktop, placement.compositorSocket);
    if (now.managed)
        now.frame = frameAsDrawn(desktop, window, placement);
    placement.desktop = now;
    std::optional<WindowPlace> place = placeAfterScreenChange(
        placement.preferred, windowOnScreen(display, window), placement.layout, now);
    if (!place)
        return std::nullopt;
    applyPlace(display, window, *place);
    placement.place = *place;
    return place;
}
