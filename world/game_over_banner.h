#pragma once
// The game over text: "Game Over!" and the final score, drawn over the
// playfield in every frame of GameOver.

#include "world/shared_state.h"

struct GameOverBanner {
    Vec2 position{-25.0f, 37.5f};  // world units: baseline origin of the first line

    // Draws nothing outside GameOver. Needs the font initialised.
    void draw() const;
};

// Lives for the whole process.
extern GameOverBanner gameOverBanner;
