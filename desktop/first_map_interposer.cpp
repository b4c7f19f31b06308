#include "desktop/first_map_interposer.h"

#include <dlfcn.h>

#include <optional>
#include <utility>

#include "desktop/window_setup.h"

namespace {

// Xlib's library as the program loads it, by its soname.
constexpr const char* xlibLibrary = "libX11.so.6";

struct FirstMap {
    bool armed = false;
    ScreenArea preferred{0, 0, 0, 0};
    std::vector<unsigned long> icon;
};
FirstMap firstMap;

ScreenArea placed{0, 0, 0, 0};

// The window the first map placed, and what that placement went by; None
// before.
Window placedWindow = None;
Placement lastPlacement{};

}  // namespace

void placeAndNameOnFirstMap(const ScreenArea& preferred, std::vector<unsigned long> icon)
{
    firstMap = {true, preferred, std::move(icon)};
    placed = preferred;
}

void placeAgainOnChangedScreen()
{
    DesktopContext* desktop = placedWindow != None ? desktopContext() : nullptr;
    if (desktop == nullptr)
        return;
    if (std::optional<WindowPlace> place = fitToChangedScreen(*desktop, placedWindow, lastPlacement))
        placed = place->area;
}

int placedWidth() { return placed.width; }
int placedHeight() { return placed.height; }

MapWindow xlibMapWindow(MapWindow next)
{
    if (next != nullptr)
        return next;
    void* xlib = dlopen(xlibLibrary, RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return nullptr;
    auto own = reinterpret_cast<MapWindow>(dlsym(xlib, "XMapWindow"));
    // The program keeps Xlib loaded; this only gives back the reference taken above.
    dlclose(xlib);
    return own;
}

// Interposes Xlib's own for the whole program: the toolkit's map of its
// window comes here first, and goes on to Xlib's unchanged.
extern "C" int XMapWindow(Display* display, Window window)
{
    static const MapWindow xlibMap =
        xlibMapWindow(reinterpret_cast<MapWindow>(dlsym(RTLD_NEXT, "XMapWindow")));
    // With no Xlib function to hand the map to, the window stays unmapped and
    // unplaced; Xlib's own XMapWindow always returns 1.
    if (xlibMap == nullptr)
        return 0;
    DesktopContext* desktop = firstMap.armed ? desktopContext() : nullptr;
    firstMap.armed = false;
    if (desktop == nullptr)
        return xlibMap(display, window);
    Placement placement = placeAndName(*desktop, window, firstMap.preferred, firstMap.icon);
    placed = placement.place.area;
    int mapped = xlibMap(display, window);
    placement.place = fitToDrawnFrame(*desktop, window, placement);
    placed = placement.place.area;
    placedWindow = window;
    lastPlacement = placement;
    return mapped;
}
