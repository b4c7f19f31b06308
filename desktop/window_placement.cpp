#include "desktop/window_placement.h"

#include <algorithm>

namespace {

bool contains(const ScreenArea& area, ScreenPoint point)
{
    return point.x >= area.x && point.y >= area.y && point.x < area.x + area.width &&
           point.y < area.y + area.height;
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

}  // namespace

WindowPlace placeOnDesktop(const ScreenArea& preferred, const Desktop& desktop)
{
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

WindowPlace placeOnMonitor(const ScreenArea& preferred, const MonitorLayout& layout,
                           const Desktop& desktop)
{
    if (layout.monitors.empty())
        return placeOnDesktop(preferred, desktop);
    const ScreenArea& monitor = chosenMonitor(layout);
    Desktop onMonitor = desktop;
    onMonitor.usable = usableOnMonitor(monitor, desktop.usable);
    return placeOnDesktop(
        {monitor.x + preferred.x, monitor.y + preferred.y, preferred.width, preferred.height},
        onMonitor);
}
