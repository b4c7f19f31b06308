#pragma once
// What the desktop says about the game's window while the game runs, on an X
// connection of the watch's own: the toolkit reads every event of its own
// connection and has no callback for most of them.

// Starts watching the toolkit's current window. Where no connection of its
// own opens, the window counts as always seen.
void watchDesktop();
// Closes the watch's connection; the window then counts as seen again.
void stopWatchingDesktop();

// Takes in what the desktop has said since the last call, without waiting,
// and tells whether the player can see the window: mapped, not marked hidden
// (WM_STATE Iconic or _NET_WM_STATE_HIDDEN, as mutter leaves a minimised
// window mapped), not reported fully obscured, and under sway on a
// workspace shown.
bool windowCanBeSeen();

// Whether the screen's size, its monitors (RandR) or the work area changed
// since the last time this said so, and the desktop has since been quiet a
// moment: a dock or a change of mode brings a burst of changes, and the
// window manager answers each with a new work area.
bool screenChangeSettled();
