#pragma once
// The playfield as a whole: the particle field and the rock field stepped
// together by one frame step, the test between them that ends play, and the
// reset that lays out a fresh rock field. The frame, the benchmarks and the
// soak test all step the world through stepPlayfield.

// One frame step of seconds (at most the frame clock's longest): the
// particles, the game over test, then the rocks. The test must see the rock
// count before the rocks of the same frame move.
void stepPlayfield(float seconds);

// Between the particle tick and the rock tick, in Game and Toy alike: play
// ends when no mass is left and at most gameOverRockCount rocks remain. In
// Game only masses of smallestMassSize or more count as left.
void endPlayWhenFieldIsSpent();

// Throws away every mass and the rock field with its formations, and lays
// out a fresh rock field. Particles and targets stay. The toy's right press
// and the restart after a game over both start from it.
void resetField();
