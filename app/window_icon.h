#pragma once
// The game's own icon, which desktops show for its window in their task
// bars and switchers, as the window's _NET_WM_ICON data.

#include <string>
#include <vector>

// The icon's images, in the data folder beside the other images.
const std::vector<std::string>& windowIconFiles();

// _NET_WM_ICON data for the PNG images at paths: for each, its width, its
// height, then its pixels as ARGB, rows top first. A file that cannot be
// read as PNG is left out, silently: the window then has fewer icons, or
// none, and the desktop shows its own.
std::vector<unsigned long> windowIconFromFiles(const std::vector<std::string>& paths);
