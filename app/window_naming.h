#pragma once
// What a desktop needs to tell the game's window from others and match it
// to its menu entry: its class, its process, its icon.

#include <string>
#include <vector>

struct _XDisplay;

// The class a desktop matches to the menu entry's StartupWMClass.
constexpr const char* windowInstanceName = "orbivane";
constexpr const char* windowClassName = "Orbivane";

// The game's own icon images, in its data folder beside the other images.
const std::vector<std::string>& windowIconFiles();

// _NET_WM_ICON data for the PNG images at paths: for each, its width, its
// height, then its pixels as ARGB, rows top first. A file that cannot be
// read as PNG is left out, silently: the window then has fewer icons, or
// none, and the desktop shows its own.
std::vector<unsigned long> windowIconFromFiles(const std::vector<std::string>& paths);

// Sets WM_CLASS, WM_CLIENT_MACHINE with _NET_WM_PID, and _NET_WM_ICON
// where icon holds any image.
void nameWindow(_XDisplay* display, unsigned long window, const std::vector<unsigned long>& icon);
