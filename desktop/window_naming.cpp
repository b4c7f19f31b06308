#include "desktop/window_naming.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>
#include <cstring>

void nameWindow(const DesktopContext& desktop, Window window, const std::vector<unsigned long>& icon)
{
    Display* display = desktop.display;
    XClassHint classHint{const_cast<char*>(windowInstanceName), const_cast<char*>(windowClassName)};
    XSetClassHint(display, window, &classHint);
    XChangeProperty(display, window, desktop.atoms.wmName, desktop.atoms.utf8String, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(windowTitle),
                    static_cast<int>(std::strlen(windowTitle)));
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
        XChangeProperty(display, window, desktop.atoms.wmPid, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
    }
    if (!icon.empty())
        XChangeProperty(display, window, desktop.atoms.wmIcon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(icon.data()),
                        static_cast<int>(icon.size()));
}
