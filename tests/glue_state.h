#pragma once
// What the tests ask of the toolkit glue beyond its callbacks: one look at
// the desktop, taken on the test's own thread where the game's timer takes
// it, and what the glue keeps to itself. Defined in app/glut_glue.cpp,
// beside the state they read; the game never calls them from outside.

#include "app/glut_glue.h"

// One look at the desktop: takes in whether the player can see the window
// now, and stops or resumes play's frames to match; once the screen has
// changed, places the window again.
void followDesktop();
// Whether the player could see the window at the last look.
bool playerSeesWindow();
// Whether the close callback has run the teardown; no callback
// touches the world after that.
bool teardownDone();
