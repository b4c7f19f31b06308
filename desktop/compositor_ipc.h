#pragma once
// Inside the desktop module only: what sway (or i3, which speaks the same
// protocol) tells over its IPC socket and X does not tell its X clients:
// the workspace's usable area, below or above its bar, the frame it draws
// round an X window itself, with no X frame window, and whether it shows the
// window at all (an X window on a workspace not shown stays mapped).

#include <optional>
#include <string>

#include "desktop/window_placement.h"

// The focused workspace's area, from a GET_WORKSPACES reply; none where the
// reply names no focused workspace or is not one.
std::optional<ScreenArea> focusedWorkspaceArea(const std::string& workspaces);

// The frame round the given X window, from a GET_TREE reply; none where the
// window is not in the tree or the reply is not one.
std::optional<FrameExtents> frameAroundWindow(const std::string& tree, unsigned long window);

// Whether the compositor shows the given X window, from a GET_TREE reply
// (its node's "visible": false on a workspace not shown); none where the
// window is not in the tree or the reply is not one.
std::optional<bool> windowShownInTree(const std::string& tree, unsigned long window);

// Each asks the compositor listening on the socket at the given path, and
// gives none where the compositor refuses or does not answer within a short
// wait, or its answer holds none.
std::optional<ScreenArea> compositorWorkArea(const std::string& socket);
// The frame is waited for a short while, until the compositor lists the window.
std::optional<FrameExtents> compositorFrame(const std::string& socket, unsigned long window);
// Asked once, without waiting for the window to be listed.
std::optional<bool> compositorShowsWindow(const std::string& socket, unsigned long window);
