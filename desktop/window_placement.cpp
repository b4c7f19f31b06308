#include "desktop/window_placement.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace {

// Dots per inch of an X desktop at scale 1.
constexpr double dotsPerInchAtScaleOne = 96.0;
constexpr const char* dpiResource = "Xft.dpi:";

// A whole number of at least 1 from the text, else 1.
int wholeScaleFrom(const char* text)
{
    if (text == nullptr)
        return 1;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 1 ? int(value) : 1;
}

int scaleFromResources(const std::string& resources)
{
    std::istringstream lines(resources);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(dpiResource, 0) != 0)
            continue;
        double dpi = std::strtod(line.c_str() + std::char_traits<char>::length(dpiResource), nullptr);
        return std::max(1, int(dpi / dotsPerInchAtScaleOne));
    }
    return 1;
}

// The largest whole scale up to the desktop's at which the window and its
// frame fit the usable area; 1 where none above it does.
int fittingScale(const ScreenArea& preferred, const Desktop& desktop)
{
    const FrameExtents& frame = desktop.frame;
    for (int scale = desktop.scale; scale > 1; --scale)
        if (preferred.width * scale + frame.left + frame.right <= desktop.usable.width &&
            preferred.height * scale + frame.top + frame.bottom <= desktop.usable.height)
            return scale;
    return 1;
}

bool contains(const ScreenArea& area, ScreenPoint point)
{
    return point.x >= area.x && point.y >= area.y && point.x < area.x + area.width &&
           point.y < area.y + area.height;
}

long overlap(const ScreenArea& one, const ScreenArea& other)
{
    long across = std::min(one.x + one.width, other.x + other.width) - std::max(one.x, other.x);
    long down = std::min(one.y + one.height, other.y + other.height) - std::max(one.y, other.y);
    return std::max(0L, across) * std::max(0L, down);
}

bool inside(const ScreenArea& inner, const ScreenArea& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The monitor under the pointer, else the primary one, else the first. Of
// monitors that overlap (ones set over part of an output, beside the
// output's own), the smallest under the pointer.
const ScreenArea& chosenMonitor(const MonitorLayout& layout)
{
    const ScreenArea* underPointer = nullptr;
    for (const ScreenArea& monitor : layout.monitors)
        if (contains(monitor, layout.pointer) &&
            (underPointer == nullptr ||
             long(monitor.width) * monitor.height < long(underPointer->width) * underPointer->height))
            underPointer = &monitor;
    if (underPointer != nullptr)
        return *underPointer;
    if (layout.primary >= 0 && layout.primary < int(layout.monitors.size()))
        return layout.monitors[layout.primary];
    return layout.monitors.front();
}

// The part of the usable area on the monitor; the whole monitor where they do not meet.
ScreenArea usableOnMonitor(const ScreenArea& monitor, const ScreenArea& usable)
{
    int left = std::max(monitor.x, usable.x);
    int top = std::max(monitor.y, usable.y);
    int right = std::min(monitor.x + monitor.width, usable.x + usable.width);
    int bottom = std::min(monitor.y + monitor.height, usable.y + usable.height);
    if (right <= left || bottom <= top)
        return monitor;
    return {left, top, right - left, bottom - top};
}

// The preferred size at the scale the window opens at; its corner as preferred.
ScreenArea scaledPreferred(const ScreenArea& preferred, const Desktop& desktop)
{
    int scale = fittingScale(preferred, desktop);
    return {preferred.x, preferred.y, preferred.width * scale, preferred.height * scale};
}

}  // namespace

int desktopScale(const char* gdkScale, const std::string& resources)
{
    return std::max(wholeScaleFrom(gdkScale), scaleFromResources(resources));
}

WindowPlace placeOnDesktop(const ScreenArea& unscaled, const Desktop& desktop)
{
    ScreenArea preferred = scaledPreferred(unscaled, desktop);
    const ScreenArea& usable = desktop.usable;
    const FrameExtents& frame = desktop.frame;
    int roomWidth = usable.width - frame.left - frame.right;
    int roomHeight = usable.height - frame.top - frame.bottom;
    // Width and height from one scale, so the window keeps the picture's proportions.
    double scale = std::min(
        {1.0, double(roomWidth) / preferred.width, double(roomHeight) / preferred.height});
    int width = std::max(1, int(preferred.width * scale));
    int height = std::max(1, int(preferred.height * scale));
    int outerWidth = width + frame.left + frame.right;
    int outerHeight = height + frame.top + frame.bottom;
    if (desktop.managed && !desktop.hasWorkArea)
        return {{0, 0, width, height}, false};
    bool fitsAsPreferred = preferred.x >= usable.x && preferred.y >= usable.y &&
                           preferred.x + outerWidth <= usable.x + usable.width &&
                           preferred.y + outerHeight <= usable.y + usable.height;
    if (fitsAsPreferred)
        return {{preferred.x, preferred.y, width, height}, true};
    int x = std::max(usable.x, std::min(preferred.x, usable.x + usable.width - outerWidth));
    int y = std::max(usable.y, std::min(preferred.y, usable.y + usable.height - outerHeight));
    return {{x, y, width, height}, true};
}

namespace {

// The monitor the window overlaps most; where it overlaps none, the one it would open on.
const ScreenArea& monitorHolding(const ScreenArea& window, const MonitorLayout& layout)
{
    const ScreenArea* most = nullptr;
    for (const ScreenArea& monitor : layout.monitors)
        if (overlap(monitor, window) > 0 &&
            (most == nullptr || overlap(monitor, window) > overlap(*most, window)))
            most = &monitor;
    return most != nullptr ? *most : chosenMonitor(layout);
}

// The desktop as seen on one monitor: its usable area cut to the monitor.
Desktop onMonitor(const ScreenArea& monitor, const Desktop& desktop)
{
    Desktop cut = desktop;
    cut.usable = usableOnMonitor(monitor, desktop.usable);
    return cut;
}

WindowPlace placeOn(const ScreenArea& monitor, const ScreenArea& preferred, const Desktop& desktop)
{
    return placeOnDesktop(
        {monitor.x + preferred.x, monitor.y + preferred.y, preferred.width, preferred.height},
        onMonitor(monitor, desktop));
}

ScreenArea withFrame(const ScreenArea& window, const FrameExtents& frame)
{
    return {window.x - frame.left, window.y - frame.top, window.width + frame.left + frame.right,
            window.height + frame.top + frame.bottom};
}

}  // namespace

WindowPlace placeOnMonitor(const ScreenArea& preferred, const MonitorLayout& layout,
                           const Desktop& desktop)
{
    if (layout.monitors.empty())
        return placeOnDesktop(preferred, desktop);
    return placeOn(chosenMonitor(layout), preferred, desktop);
}

std::optional<WindowPlace> placeAfterScreenChange(const ScreenArea& preferred,
                                                  const ScreenArea& window,
                                                  const MonitorLayout& layout,
                                                  const Desktop& desktop)
{
    const ScreenArea& monitor =
        layout.monitors.empty() ? desktop.usable : monitorHolding(window, layout);
    WindowPlace fitted = placeOn(monitor, preferred, desktop);
    bool sizedAsFitted = window.width == fitted.area.width && window.height == fitted.area.height;
    if (sizedAsFitted &&
        inside(withFrame(window, desktop.frame), onMonitor(monitor, desktop).usable))
        return std::nullopt;
    return fitted;
}
