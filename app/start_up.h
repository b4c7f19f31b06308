#pragma once
// The start-up and the teardown, as pairs: what the two halves of the
// start-up load (in their order: the title screen, the font, the other
// screens, the sounds, the sprite bank, the particle field, the rock field,
// then the music), tearDown releases in reverse (the five screens together).
// FrameClock::initialise and FrameClock::loadBehindTitle run the halves.

// Before the first frame: the GL state, the title screen and the font. Throws
// std::runtime_error when the font cannot be loaded.
void loadBeforeFirstFrame();
// After the first title frame is swapped and before any input is handled.
void loadRestBehindTitle();

// Starts decoding the screen images on another core, for the start-up's
// loads to only upload them. Needs no window: called before the toolkit
// starts, so the decoding overlaps its start.
void decodeScreenImagesAhead();

// The GL state the initialisation sets once for the whole run.
void setFixedGlState();

// Releases the play objects, the sounds (the output closes), the screen
// images and the font.
void tearDown();
