#include "desktop/window_placement.h"

#include <algorithm>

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
