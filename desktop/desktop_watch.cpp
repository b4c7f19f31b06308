#include "desktop/desktop_watch.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <chrono>
#include <iterator>

#include "desktop/compositor_ipc.h"
#include "desktop/desktop_context.h"
#include "desktop/window_setup.h"

namespace {

using Clock = std::chrono::steady_clock;

// ICCCM's WM_STATE values.
constexpr long iconicState = 3;
// A window manager lists a handful of states at most.
constexpr long windowStatesRead = 64;
// How long the desktop stays quiet before a screen change counts as done.
constexpr auto screenSettleTime = std::chrono::milliseconds(200);

struct WatchAtoms {
    Atom wmState;           // WM_STATE
    Atom netWmState;        // _NET_WM_STATE
    Atom netWmStateHidden;  // _NET_WM_STATE_HIDDEN
    Atom workArea;          // _NET_WORKAREA
};

struct DesktopWatch {
    DesktopContext own;  // the watch's connection; null display while not watching
    Window window = None;
    std::string compositorSocket;  // where sway runs the display, its IPC socket; else empty
    WatchAtoms atoms{};
    bool mapped = true;
    bool markedHidden = false;
    bool fullyObscured = false;
    int randrEventBase = -1;  // -1 where the server has no RandR
    bool screenChanged = false;  // since screenChangeSettled last said so
    Clock::time_point lastScreenChange{};
};
DesktopWatch watch;

WatchAtoms internWatchAtoms(Display* display)
{
    char* names[] = {const_cast<char*>("WM_STATE"), const_cast<char*>("_NET_WM_STATE"),
                     const_cast<char*>("_NET_WM_STATE_HIDDEN"), const_cast<char*>("_NET_WORKAREA")};
    Atom atoms[std::size(names)] = {};
    XInternAtoms(display, names, static_cast<int>(std::size(names)), False, atoms);
    return {atoms[0], atoms[1], atoms[2], atoms[3]};
}

// Whether the window manager marks the window iconic or hidden. The window
// may be gone already as the game ends, which is no error here.
bool readMarkedHidden()
{
    XErrorTrap trap(watch.own.display);
    std::vector<long> wmState =
        readProperty(watch.own, watch.window, watch.atoms.wmState, watch.atoms.wmState, 1);
    std::vector<long> states = readProperty(watch.own, watch.window, watch.atoms.netWmState,
                                            XA_ATOM, windowStatesRead);
    bool iconic = !wmState.empty() && wmState[0] == iconicState;
    bool hidden = std::find(states.begin(), states.end(), long(watch.atoms.netWmStateHidden)) !=
                  states.end();
    return iconic || hidden;
}

bool readMapped()
{
    XErrorTrap trap(watch.own.display);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(watch.own.display, watch.window, &attributes) != 0 &&
           attributes.map_state != IsUnmapped;
}

// The root's own size, its monitors and outputs, and the work area.
void watchScreen(Display* display)
{
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, StructureNotifyMask | PropertyChangeMask);
    int errorBase = 0;
    if (XRRQueryExtension(display, &watch.randrEventBase, &errorBase))
        XRRSelectInput(display, root, RRScreenChangeNotifyMask);
    else
        watch.randrEventBase = -1;
}

bool changesScreen(const XEvent& event)
{
    Window root = DefaultRootWindow(watch.own.display);
    if (watch.randrEventBase >= 0 && event.type == watch.randrEventBase + RRScreenChangeNotify)
        return true;
    if (event.type == ConfigureNotify)
        return event.xconfigure.window == root;
    return event.type == PropertyNotify && event.xproperty.window == root &&
           event.xproperty.atom == watch.atoms.workArea;
}

void takeIn(const XEvent& event)
{
    if (changesScreen(event)) {
        watch.screenChanged = true;
        watch.lastScreenChange = Clock::now();
        return;
    }
    if (event.type == PropertyNotify && event.xproperty.window != watch.window)
        return;
    switch (event.type) {
    case MapNotify:
        watch.mapped = true;
        break;
    case UnmapNotify:
        watch.mapped = false;
        break;
    case VisibilityNotify:
        watch.fullyObscured = event.xvisibility.state == VisibilityFullyObscured;
        break;
    case PropertyNotify:
        if (event.xproperty.atom == watch.atoms.wmState ||
            event.xproperty.atom == watch.atoms.netWmState)
            watch.markedHidden = readMarkedHidden();
        break;
    default:
        break;
    }
}

// Takes in every event the connection holds, without waiting for more.
void takeInPending()
{
    Display* display = watch.own.display;
    while (display != nullptr && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        takeIn(event);
    }
}

}  // namespace

void watchDesktop()
{
    Display* toolkit = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    if (toolkit == nullptr || window == None || watch.own.display != nullptr)
        return;
    Display* own = XOpenDisplay(DisplayString(toolkit));
    if (own == nullptr)
        return;
    watch.own = {own, {}};
    watch.window = window;
    if (DesktopContext* toolkitContext = desktopContext())
        watch.compositorSocket = compositorSocket(*toolkitContext);
    watch.atoms = internWatchAtoms(own);
    // Event masks are each client's own: the toolkit's stay as they are.
    XSelectInput(own, window, StructureNotifyMask | VisibilityChangeMask | PropertyChangeMask);
    watchScreen(own);
    watch.mapped = readMapped();
    watch.markedHidden = readMarkedHidden();
    watch.fullyObscured = false;
}

void stopWatchingDesktop()
{
    if (watch.own.display != nullptr)
        XCloseDisplay(watch.own.display);
    watch = DesktopWatch{};
}

// sway keeps an X window on a workspace not shown mapped, unmarked and
// unobscured; only its socket tells. A sway that does not answer counts as
// showing it.
bool windowCanBeSeen()
{
    takeInPending();
    if (!watch.mapped || watch.markedHidden || watch.fullyObscured)
        return false;
    return watch.compositorSocket.empty() ||
           compositorShowsWindow(watch.compositorSocket, watch.window).value_or(true);
}

bool screenChangeSettled()
{
    takeInPending();
    if (!watch.screenChanged || Clock::now() - watch.lastScreenChange < screenSettleTime)
        return false;
    watch.screenChanged = false;
    return true;
}
