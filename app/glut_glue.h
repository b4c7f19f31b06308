#pragma once
// The windowing toolkit's callbacks: thin functions that forward each event
// to the part of the game that handles it.

void reshapeCallback(int width, int height);
void displayCallback();
void idleCallback();
void mouseCallback(int button, int state, int x, int y);
void motionCallback(int x, int y);
void passiveMotionCallback(int x, int y);
void keyboardCallback(unsigned char key, int x, int y);
void keyReleaseCallback(unsigned char key, int x, int y);
void specialKeyCallback(int key, int x, int y);
void specialKeyReleaseCallback(int key, int x, int y);
void closeCallback();

// Registers every callback above on the current window, in the entry's order.
void registerCallbacks();

// Whether the close callback has released the play objects; no callback
// touches the world after that.
bool teardownDone();
