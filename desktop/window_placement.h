#pragma once
// Where the game's window goes on the desktop, what it tells the window
// manager about its size, and the size every later reshape asks for.

#include <optional>
#include <string>
#include <vector>

// A rectangle of the screen, in screen pixels.
struct ScreenArea {
    int x, y, width, height;
};

// A point of the screen, in screen pixels.
struct ScreenPoint {
    int x, y;
};

// The monitors the screen shows, as the server lists them, and where the
// pointer is.
struct MonitorLayout {
    std::vector<ScreenArea> monitors;  // empty where the server lists none
    int primary;                       // the primary monitor's index; -1 where none is
    ScreenPoint pointer;
};

// How far a window manager's frame reaches beyond the window on each side.
struct FrameExtents {
    int left, right, top, bottom;  // pixels
};

// What the window manager, if one runs, tells about the desktop.
struct Desktop {
    ScreenArea usable;   // the work area where one is given, else the screen
    bool hasWorkArea;    // the window manager gives its work area (_NET_WORKAREA)
    bool managed;        // a window manager runs
    FrameExtents frame;  // the frame it will put round the window; zeros when unknown
    int scale = 1;       // the whole scale the desktop asks X clients to draw at (see desktopScale)
};

// The whole scale a desktop asks X clients to draw at: GDK_SCALE (given as
// gdkScale, null where unset), or Xft.dpi in the X resource database
// (resources, the root's RESOURCE_MANAGER) over the 96 dots per inch of
// scale 1, whichever is larger; 1 where neither asks for more.
int desktopScale(const char* gdkScale, const std::string& resources);

// The window's size, and its place where the game chooses one.
struct WindowPlace {
    ScreenArea area;
    bool positioned;  // false: the window manager places the window
};

// Where the toolkit creates the window: the screen's corner, which no window
// manager takes for a place asked for (weston takes any other place a window
// is created at, and no later one), so one that places windows itself does
// so. The placement below decides on the position before the first map.
constexpr int windowCreatedAtX = 0;  // pixels from the screen's top left
constexpr int windowCreatedAtY = 0;

// The preferred size times the desktop's scale, or the largest whole scale
// below it at which the usable area holds the window and its frame; at
// scale 1, the preferred size, or where the usable area cannot hold that and
// the frame, the largest size of the same proportions that it can. At the
// preferred corner where the frame fits there whole. Where it does not: moved
// up or left just enough inside the work area, or inside the screen with no
// window manager; but a window manager that gives no work area (weston, i3)
// may keep parts of the screen for itself, so it places the window by its
// own rules.
WindowPlace placeOnDesktop(const ScreenArea& preferred, const Desktop& desktop);

// As placeOnDesktop, on the monitor the window opens on: the one under the
// pointer, else the primary one, else the first. The desktop's usable area
// is cut to that monitor (a work area that does not reach it leaves the
// whole monitor), and the preferred place counts from the monitor's corner.
// With no monitor listed, placeOnDesktop as it is.
WindowPlace placeOnMonitor(const ScreenArea& preferred, const MonitorLayout& layout,
                           const Desktop& desktop);

// Where the window goes once the screen's size, its monitors or its work
// area changed, given where it lies now (window, its frame not included):
// placed as placeOnMonitor would place it, on the monitor it overlaps most,
// else the one under the pointer, else the primary one. Left where it is
// (nullopt) while it lies whole on that monitor's usable area, frame
// included, at the size it would be given there: where the player moved it,
// or where the change left it room.
std::optional<WindowPlace> placeAfterScreenChange(const ScreenArea& preferred,
                                                  const ScreenArea& window,
                                                  const MonitorLayout& layout,
                                                  const Desktop& desktop);

// Makes the next top-level window the toolkit maps (its one window) placed
// and named before it is first mapped: the toolkit creates and maps its
// window in one call and has no hook between, so the module's interposer of
// XMapWindow (first_map_interposer.cpp) sees that map request itself. Placed as above, with its smallest and largest size both
// that size in its size hints (a floating window manager then offers no
// maximise or resize, and a tiling one floats it); named with its class
// ("orbivane", "Orbivane"), its process id and the given _NET_WM_ICON data.
// The window is never withdrawn: a window manager decides on all of this
// once, as it first maps it.
void placeAndNameOnFirstMap(const ScreenArea& preferred, std::vector<unsigned long> icon);

// Once the screen changed (see above): the window, mapped, is placed again
// where placeAfterScreenChange says, its size hints following; the size
// every reshape asks for follows too.
void placeAgainOnChangedScreen();

// The size the placement gave the window, which every reshape to another
// size asks for again; the preferred size from the moment it is asked for
// until the placement runs, and 0 before.
int placedWidth();
int placedHeight();
