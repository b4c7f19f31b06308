#pragma once
// Pointer and keyboard input: window pixels to world points, presses handed
// to the game's flow on the menus and to the play controls in play.

#include "desktop/modifier_keys.h"

struct PointerState {
    float worldX = 0;  // world point of the last (passive) motion event; 0 until one
    float worldY = 0;

    static PointerState& instance();

    // Picture pixel (origin top left, y down, 1024 x 768) to the world point
    // under it; positions outside the picture map to the nearest edge of the
    // playfield.
    void mapToWorld(double x, double y);
    // Window pixel to the world point drawn under it, wherever the picture
    // sits in the window.
    void mapFromWindow(int x, int y);
};

// The toolkit's events as plain values, which the glue makes of its own.
enum class PointerButton { Left, Middle, Right, Other };

// Window pixels, as the events give them. A drag also takes the modifier
// keys held as it moves: Shift alone, without Ctrl, Alt or Super, lets a
// dragged mass absorb rocks in toy mode.
void pointerButton(PointerButton button, bool isDown, int x, int y);
void pointerDragged(int x, int y, HeldModifiers held);
void pointerHovered(int x, int y);
// True for the key that ends the game (Escape).
bool keyEndsGame(unsigned char key);
