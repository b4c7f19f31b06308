#pragma once
// Inside the desktop module only: what a desktop needs to tell the game's
// window from others and match it to its menu entry: its class, its
// process, its icon.

#include <vector>

#include "desktop/desktop_context.h"

// The class a desktop matches to the menu entry's StartupWMClass.
constexpr const char* windowInstanceName = "orbivane";
constexpr const char* windowClassName = "Orbivane";
// The title taskbars and Wayland compositors read first, beside the
// toolkit's WM_NAME.
constexpr const char* windowTitle = "Orbivane";

// Sets _NET_WM_NAME (UTF-8), WM_CLASS, WM_CLIENT_MACHINE with _NET_WM_PID, and _NET_WM_ICON where
// icon holds any image (_NET_WM_ICON data: each image's width, height, then
// its pixels as ARGB, rows top first).
void nameWindow(const DesktopContext& desktop, Window window, const std::vector<unsigned long>& icon);
