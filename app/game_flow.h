#pragma once
// The game's flow: every change of gameState, in the order a player meets
// them (the title, the choice of mode and its instructions, play, the game
// over and the restart), called from where the events arrive: the
// initialisation and the pointer. The end of play is decided by the world's
// step, between its two fields (endPlayWhenFieldIsSpent, world/playfield.h).

#include <optional>

#include "resources/screen_images.h"
#include "world/shared_state.h"

// A mode button's region on the choice screen. The toy button's reaches past
// the picture's right edge: its strict bound is 1063 while the picture is
// 1024 wide.
struct ChoiceRegion {
    int left, right, top, bottom;  // exclusive bounds, picture pixels
    bool contains(double x, double y) const
    {
        return left < x && x < right && top < y && y < bottom;
    }
};
constexpr ChoiceRegion gameButtonRegion{70, 445, 446, 501};
constexpr ChoiceRegion toyButtonRegion{620, 1063, 446, 501};

// The initialisation's end: the title is up.
void startAtTitle();

// A press of any button at picture pixel (x, y) outside play. The title goes
// to the choice; a press on a drawn mode button to that mode's instructions;
// a press on instructions into play. True when the press
// goes no further: every press on the choice screen goes on to the play
// controls, as do presses in play and at the game over.
bool pressOnMenus(double x, double y);

// A right press at the game over: a fresh field, the score back to 0, a new game.
void restartAfterGameOver();

// Game and Toy: the pointer plays on the field, and each frame draws over
// the last one's picture.
bool inPlay();

// The image shown in a state outside play; none in play and at the game over,
// which draw the playfield.
std::optional<ScreenImage> screenShownIn(GameState state);
