#pragma once
// The root's note of which window manager runs, checked before the toolkit
// starts.

// A window manager names its own window on the root, and the toolkit reads
// that window as it starts, ending the game when it cannot. One killed
// outright leaves its name behind, naming a window that died with it (as
// fluxbox's start does for a moment); where the named window is gone, the
// name is removed so the toolkit starts as with no window manager. A live
// window manager's name, or none, is left as it is.
void forgetVanishedWindowManager();
