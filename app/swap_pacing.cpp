#include "app/swap_pacing.h"

#include <GL/glx.h>

#include <sstream>
#include <string>

namespace {

using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned);
using SwapIntervalSgi = int (*)(int);

constexpr int refreshesPerSwap = 1;

template <typename Function>
Function glxFunction(const char* name)
{
    return reinterpret_cast<Function>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

bool glxOffers(const char* extension)
{
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr)
        return false;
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
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (drawable == 0)
        return nullptr;
    if (glxOffers("GLX_EXT_swap_control")) {
        auto setInterval = glxFunction<SwapIntervalExt>("glXSwapIntervalEXT");
        if (setInterval != nullptr) {
            setInterval(glXGetCurrentDisplay(), drawable, refreshesPerSwap);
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
