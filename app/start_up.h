#pragma once
// The start-up and the teardown, as pairs: what FrameClock::initialise and
// FrameClock::loadBehindTitle load (in their order: the title screen, the
// font, the other screens, the sounds, the sprite bank, the particle field,
// the rock field, then the music), tearDown releases in reverse (the five
// screens together).

// The GL state the initialisation sets once for the whole run.
void setFixedGlState();

// Releases the frame clock, the play objects, the sounds (the output
// closes), the screen images and the font.
void tearDown();
