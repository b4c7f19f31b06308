#include "app/window_naming.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>

#include "resources/png_texture.h"

namespace {

// Desktops draw window icons at 16 to 128 pixels; the two sizes the game
// carries cover that without a third to scale from.
constexpr unsigned largestIconSide = 128;  // pixels

unsigned long argb(const unsigned char* rgba)
{
    return (static_cast<unsigned long>(rgba[3]) << 24) | (static_cast<unsigned long>(rgba[0]) << 16) |
           (static_cast<unsigned long>(rgba[1]) << 8) | rgba[2];
}

}  // namespace

const std::vector<std::string>& windowIconFiles()
{
    static const std::vector<std::string> files{"./images/icon-64.png", "./images/icon-128.png"};
    return files;
}

std::vector<unsigned long> windowIconFromFiles(const std::vector<std::string>& paths)
{
    std::vector<unsigned long> icon;
    for (const auto& path : paths) {
        std::vector<PngLevel> levels;
        PngInfo info{};
        if (!pngDecodeFile(path.c_str(), false, largestIconSide, levels, info) || levels.empty())
            continue;
        const PngLevel& image = levels.front();
        icon.push_back(image.width);
        icon.push_back(image.height);
        for (size_t texel = 0; texel < size_t(image.width) * image.height; ++texel)
            icon.push_back(argb(&image.rgba[texel * 4]));
    }
    return icon;
}

void nameWindow(_XDisplay* display, unsigned long window, const std::vector<unsigned long>& icon)
{
    XClassHint classHint{const_cast<char*>(windowInstanceName), const_cast<char*>(windowClassName)};
    XSetClassHint(display, window, &classHint);
    // A process id means something only together with the machine it runs on.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        char* hostList[] = {host};
        XTextProperty machine{};
        if (XStringListToTextProperty(hostList, 1, &machine) != 0) {
            XSetWMClientMachine(display, window, &machine);
            XFree(machine.value);
        }
        unsigned long pid = static_cast<unsigned long>(getpid());
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    }
    if (!icon.empty())
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                        static_cast<int>(icon.size()));
}
