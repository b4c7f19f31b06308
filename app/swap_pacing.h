#pragma once
// One buffer swap per display refresh, where the GL driver lets the game ask:
// a visible window then does not burn a core, and a fast machine plays at the
// display's pace instead of thousands of frames a second.

// Asks through the first GLX swap control the driver offers (EXT, MESA, then
// SGI) and returns that extension's name; nullptr when none is offered (as
// with Mesa's software renderer under Xvfb) or the driver refused. Needs the
// window's GL context current.
const char* requestSwapPerRefresh();

// Whether the current display's GLX extension string names exactly this
// extension (not merely one that starts with the same words).
bool glxOffers(const char* extension);
