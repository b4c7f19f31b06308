#include "desktop/monitor_layout.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace {

// RandR lists monitors (xrandr --setmonitor among them) from version 1.5.
constexpr int randrMonitorsMajor = 1;
constexpr int randrMonitorsMinor = 5;

bool randrListsMonitors(Display* display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return XRRQueryExtension(display, &eventBase, &errorBase) &&
           XRRQueryVersion(display, &major, &minor) &&
           (major > randrMonitorsMajor || (major == randrMonitorsMajor && minor >= randrMonitorsMinor));
}

void readRandrMonitors(Display* display, MonitorLayout& layout)
{
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (monitors == nullptr)
        return;
    for (int index = 0; index < count; ++index) {
        const XRRMonitorInfo& monitor = monitors[index];
        if (monitor.primary)
            layout.primary = index;
        layout.monitors.push_back({monitor.x, monitor.y, monitor.width, monitor.height});
    }
    XRRFreeMonitors(monitors);
}

void readXineramaScreens(Display* display, MonitorLayout& layout)
{
    int eventBase = 0, errorBase = 0;
    if (!XineramaQueryExtension(display, &eventBase, &errorBase) || !XineramaIsActive(display))
        return;
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    if (screens == nullptr)
        return;
    for (int index = 0; index < count; ++index)
        layout.monitors.push_back(
            {screens[index].x_org, screens[index].y_org, screens[index].width, screens[index].height});
    XFree(screens);
}

ScreenPoint pointerOnScreen(Display* display)
{
    Window root = None, child = None;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY,
                  &buttons);
    return {x, y};
}

}  // namespace

ScreenArea screenNow(Display* display)
{
    Window root = None;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border,
                 &depth);
    return {0, 0, int(width), int(height)};
}

MonitorLayout readMonitorLayout(const DesktopContext& desktop)
{
    Display* display = desktop.display;
    MonitorLayout layout{{}, -1, pointerOnScreen(display)};
    if (randrListsMonitors(display))
        readRandrMonitors(display, layout);
    if (layout.monitors.empty())
        readXineramaScreens(display, layout);
    if (layout.monitors.empty())
        layout.monitors.push_back(screenNow(display));
    return layout;
}
