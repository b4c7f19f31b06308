#pragma once
// The frame clock: measures the step between two frames and runs the frame
// of the display callback. Its initialisation runs the start-up's two halves
// (start_up.cpp).

#include <cstdint>

struct FrameClock {
    int32_t lastMs = 0;    // toolkit elapsed time at the previous sample
    int32_t nowMs = 0;     // toolkit elapsed time at the latest sample
    double step = 0.0;     // seconds, at most maxFrameStep
    bool running = false;  // set by the last step of loadBehindTitle; the world advances only then

    // Created on first use; the entry sets its first time sample. Released by
    // the teardown.
    static FrameClock& instance();
    static void release();

    // The start-up in two halves: initialise, before the first frame, makes
    // what the title needs and the font; loadBehindTitle, run after the
    // first title frame is swapped and before any input is handled, the rest.
    void initialise();
    void loadBehindTitle();
    // elapsedMs: the toolkit's elapsed time, in milliseconds.
    void sample(int32_t elapsedMs);
    // Advances the world by the last sampled step.
    void tick();
    // One frame, ready for the glue's swap.
    void display(int32_t elapsedMs);
    // Play entered from a still screen at elapsedMs: its first step counts
    // from then, and it draws onto cleared buffers.
    void startPlay(int32_t elapsedMs);
};

// The game's picture in play and at the game over: camera, background, rocks
// and formations, the stream with its masses and targets, the banner.
void drawPlayfield();

// The longest step the world ever takes, seconds: a stalled frame (or the
// first, which includes all loading) is cut to it.
constexpr double maxFrameStep = 0.12;
