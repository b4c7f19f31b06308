#pragma once
// Inside the desktop module only: the toolkit's connection to the X server
// and the atoms the module speaks of, interned once for the whole run.

#include <X11/Xlib.h>

#include <string>
#include <vector>

struct DesktopAtoms {
    Atom supported;            // _NET_SUPPORTED: what the window manager understands
    Atom workArea;             // _NET_WORKAREA
    Atom requestFrameExtents;  // _NET_REQUEST_FRAME_EXTENTS
    Atom frameExtents;         // _NET_FRAME_EXTENTS
    Atom wmPid;                // _NET_WM_PID
    Atom wmIcon;               // _NET_WM_ICON
    Atom wmName;               // _NET_WM_NAME
    Atom utf8String;           // UTF8_STRING
    Atom supportingWmCheck;    // _NET_SUPPORTING_WM_CHECK: the window manager's own window
};

struct DesktopContext {
    Display* display = nullptr;
    DesktopAtoms atoms{};
};

// The toolkit's display: the one its GL context is current on, which it
// makes current on its window before it maps it. Null until then.
DesktopContext* desktopContext();

// A trap for X errors: while one lives, they are ignored instead of ending
// the game. A window of another client (the window manager's own window, a
// frame it drew) can be destroyed between learning of it and asking about
// it, and Xlib's default handler exits on the error that follows. The calls
// made meanwhile report their failure as usual.
struct XErrorTrap {
    Display* display;
    XErrorHandler previous;

    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
};

// The 32-bit items (at most maxItems) of a window's property of the given
// type; empty where the property is missing or of another type or format.
std::vector<long> readProperty(const DesktopContext& desktop, Window window, Atom property,
                               Atom type, long maxItems);

// A window's text property of the given type (UTF8_STRING, STRING), at most
// maxBytes of it; empty where it is missing or of another type.
std::string readText(const DesktopContext& desktop, Window window, Atom property, Atom type,
                     long maxBytes);

// The name the running window manager gives itself on its check window;
// empty where none runs or it gives none.
std::string windowManagerName(const DesktopContext& desktop);
