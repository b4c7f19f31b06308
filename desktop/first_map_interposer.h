#pragma once
// Inside the desktop module only: the program's own XMapWindow, an interposer
// that Xlib's callers (the toolkit among them) reach before Xlib's own, so the
// window's first map places and names it; and the way it finds Xlib's.

#include <X11/Xlib.h>

using MapWindow = int (*)(Display*, Window);

// Xlib's own XMapWindow, given the definition the dynamic linker finds next
// after the program's: that one where there is one; where there is none (the
// interposer linked into a library loaded after Xlib's), the one in the loaded
// Xlib itself; null only where neither can be found.
MapWindow xlibMapWindow(MapWindow next);
