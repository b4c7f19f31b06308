#pragma once
// The start-up and the teardown, as pairs: what FrameClock::initialise loads
// (in its order: the screens, the sounds, the font, the sprite bank, the
// particle field, the rock field, then the music), tearDown releases in
// reverse.

// The GL state the initialisation sets once for the whole run.
void setFixedGlState();

// Releases the frame clock, the play objects, the font, the sounds (the
// output closes) and the screen images, in reverse order of loading.
void tearDown();
