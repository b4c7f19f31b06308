#pragma once
// The windowing toolkit's callbacks: thin functions that forward each event
// to the part of the game that handles it, as plain values. The toolkit's
// header is included here and nowhere else in the game.

#include "app/pointer_input.h"

void reshapeCallback(int width, int height);
void displayCallback();
void idleCallback();
void mouseCallback(int button, int state, int x, int y);
void motionCallback(int x, int y);
void passiveMotionCallback(int x, int y);
void keyboardCallback(unsigned char key, int x, int y);
// Key releases and special keys (presses and releases) are ignored.
void keyReleaseCallback(unsigned char key, int x, int y);
void specialKeyCallback(int key, int x, int y);
void closeCallback();

// Registers every callback above on the current window, in the entry's order,
// and starts looking at the desktop every tenth of a second: each look takes
// in whether the player can see the window now, and stops or resumes play's
// frames to match; once the screen has changed, it places the window again.
void registerCallbacks();

// Draws and swaps one frame at once, at the window's present size, outside
// the main loop: the entry shows the title with it before it loads the rest.
void drawFrameNow();
