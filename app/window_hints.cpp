#include "app/window_hints.h"

#include <GL/glx.h>
#include <X11/Xutil.h>

#include <algorithm>

void declareFixedWindowSize(int width, int height)
{
    Display* display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0)
        return;
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
        return;
    // Keep what the toolkit put there (its position and size requests).
    long supplied = 0;
    XGetWMNormalHints(display, window, hints, &supplied);
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
    // The toolkit maps the window as it creates it, before these hints exist,
    // and a window manager decides at the map whether to tile or float a
    // window; a withdraw and a fresh map let it decide on the real hints.
    XWithdrawWindow(display, window, DefaultScreen(display));
    XMapWindow(display, window);
    XFlush(display);
}

WindowPosition positionOnScreen(WindowPosition preferred, int width, int height, int screenWidth,
                                int screenHeight)
{
    return {std::max(0, std::min(preferred.x, screenWidth - width)),
            std::max(0, std::min(preferred.y, screenHeight - height))};
}
