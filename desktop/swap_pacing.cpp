#include "desktop/swap_pacing.h"

#include <GL/glx.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>

#include "desktop/desktop_context.h"

namespace {

using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned);
using SwapIntervalSgi = int (*)(int);

constexpr int refreshesPerSwap = 1;
constexpr double unknownRefreshRate = 60.0;  // hertz, what nearly every display runs at

template <typename Function>
Function glxFunction(const char* name)
{
    return reinterpret_cast<Function>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

bool glxOffers(const char* extension)
{
    const DesktopContext* desktop = desktopContext();
    if (desktop == nullptr)
        return false;
    Display* display = desktop->display;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr)
        return false;
    std::istringstream names(extensions);
    std::string name;
    while (names >> name)
        if (name == extension)
            return true;
    return false;
}

const char* requestSwapPerRefresh()
{
    const DesktopContext* desktop = desktopContext();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (desktop == nullptr || drawable == 0)
        return nullptr;
    if (glxOffers("GLX_EXT_swap_control")) {
        auto setInterval = glxFunction<SwapIntervalExt>("glXSwapIntervalEXT");
        if (setInterval != nullptr) {
            setInterval(desktop->display, drawable, refreshesPerSwap);
            return "GLX_EXT_swap_control";
        }
    }
    if (glxOffers("GLX_MESA_swap_control")) {
        auto setInterval = glxFunction<SwapIntervalMesa>("glXSwapIntervalMESA");
        if (setInterval != nullptr && setInterval(refreshesPerSwap) == 0)
            return "GLX_MESA_swap_control";
    }
    if (glxOffers("GLX_SGI_swap_control")) {
        auto setInterval = glxFunction<SwapIntervalSgi>("glXSwapIntervalSGI");
        if (setInterval != nullptr && setInterval(refreshesPerSwap) == 0)
            return "GLX_SGI_swap_control";
    }
    return nullptr;
}

double displayRefreshRate()
{
    const DesktopContext* desktop = desktopContext();
    int eventBase = 0;
    int errorBase = 0;
    if (desktop == nullptr || !XRRQueryExtension(desktop->display, &eventBase, &errorBase))
        return unknownRefreshRate;
    Display* display = desktop->display;
    XRRScreenConfiguration* screen = XRRGetScreenInfo(display, DefaultRootWindow(display));
    if (screen == nullptr)
        return unknownRefreshRate;
    short rate = XRRConfigCurrentRate(screen);
    XRRFreeScreenConfigInfo(screen);
    return rate > 0 ? rate : unknownRefreshRate;
}

FramePacer framePacer;

void FramePacer::waitForNextFrame()
{
    if (period == Clock::duration::zero())
        return;
    std::this_thread::sleep_until(nextFrame);
    nextFrame = std::max(nextFrame, Clock::now()) + period;
}

void paceFramesByClock(double refreshRate)
{
    framePacer.period = std::chrono::duration_cast<FramePacer::Clock::duration>(
        std::chrono::duration<double>(1.0 / refreshRate));
    framePacer.nextFrame = FramePacer::Clock::now();
}
