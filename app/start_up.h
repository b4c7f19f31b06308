#pragma once
// The start-up and the teardown, as pairs: what FrameClock::initialise and
// FrameClock::loadBehindTitle load (in their order: the title screen, the
// font, the other screens, the sounds, the sprite bank, the particle field,
// the rock field, then the music), tearDown releases in reverse (the five
// screens together).

// Starts decoding the screen images on another core, for the start-up's
// loads to only upload them. Needs no window: called before the toolkit
// starts, so the decoding overlaps its start.
void decodeScreenImagesAhead();

// The GL state the initialisation sets once for the whole run.
void setFixedGlState();

// Releases the frame clock, the play objects, the sounds (the output
// closes), the screen images and the font.
void tearDown();
